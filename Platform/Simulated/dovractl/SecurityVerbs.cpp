#include "Verbs.h"

#include "../SimulatedAccessorySecuritySettings.h"
#include "../SimulatedDiskEncryptionService.h"
#include "../SimulatedHardenedModeManager.h"

#include <algorithm>

namespace Dovractl {

namespace {

const QString kAccessoriesUsage = QStringLiteral("accessories available|unavailable [--status TEXT]");
const QString kEncryptionUsage = QStringLiteral("encryption on|off");
const QString kBastraUsage = QStringLiteral("bastra on|off");

[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

void accessories(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    const bool withStatus = args.size() == 3 && args.at(1) == QLatin1String("--status");
    if ((sub != QLatin1String("available") && sub != QLatin1String("unavailable")) || (args.size() != 1 && !withStatus))
        usage(kAccessoriesUsage);
    const bool available = sub == QLatin1String("available");
    auto& settings = context.platform().accessorySecurity();
    QString error;
    bool written = false;
    if (withStatus) {
        const QString status = args.at(2);
        if (std::any_of(status.cbegin(), status.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            throw Failure(QStringLiteral("a status text cannot contain control characters"));
        written = settings.setState({available, status}, &error);
    } else {
        written = settings.setAvailable(available, &error);  // the status text stays
    }
    if (!written)
        throw Failure(error);
}

void encryption(Context& context, const QStringList& args)
{
    expectArgs(args, 1, 1, kEncryptionUsage);
    QString error;
    if (!context.platform().diskEncryption().setEnabled(parseOnOff(args.at(0)), &error))
        throw Failure(error);
}

void bastra(Context& context, const QStringList& args)
{
    expectArgs(args, 1, 1, kBastraUsage);
    QString error;
    if (!context.platform().hardenedMode().setEnabled(parseOnOff(args.at(0)), &error))
        throw Failure(error);
}

} // namespace

void addSecurityVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("accessories"), kAccessoriesUsage, accessories});
    table.push_back({QStringLiteral("encryption"), kEncryptionUsage, encryption});
    table.push_back({QStringLiteral("bastra"), kBastraUsage, bastra});
}

} // namespace Dovractl
