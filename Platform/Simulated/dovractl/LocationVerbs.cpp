#include "Verbs.h"

#include "../SimulatedLocationService.h"
#include "../SimulatedNotificationCenter.h"

#include "Platform/SafeText.h"

namespace Dovractl {

namespace {

// The location menu re-reads the clients on this notification, and so does the pane.
const QString kLocationPrefsChanged = QStringLiteral("com.orvane.locationmenu.prefschanged");

void location(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral(
        "location enable|disable | location client add ID BUNDLE_PATH CLASS [--authorized] | location client remove ID");
    const auto fail = [&] { throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage); };
    auto& platform = context.platform();
    auto& service = platform.location();
    const QString sub = args.value(0);
    bool ok = false;
    QString error;
    if ((sub == QLatin1String("enable") || sub == QLatin1String("disable")) && args.size() == 1) {
        ok = service.setEnabled(sub == QLatin1String("enable"), &error);
    } else if (sub == QLatin1String("client") && args.value(1) == QLatin1String("add")
               && (args.size() == 5 || (args.size() == 6 && args.at(5) == QLatin1String("--authorized")))) {
        bool isNumber = false;
        const int entityClass = args.at(4).toInt(&isNumber);
        if (!isNumber || entityClass < 0)
            throw Failure(QStringLiteral("CLASS must be a non-negative number, got %1").arg(Platform::SafeText::quoted(args.at(4))));
        ok = service.addClient(args.at(2), args.at(3), entityClass, args.size() == 6, &error);
    } else if (sub == QLatin1String("client") && args.value(1) == QLatin1String("remove") && args.size() == 3) {
        ok = service.removeClient(args.at(2), &error);
    } else {
        fail();
    }
    if (!ok)
        throw Failure(error);
    post(platform.systemCenter(), kLocationPrefsChanged);
}

} // namespace

void addLocationVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("location"),
                     QStringLiteral("location enable|disable | location client add ID BUNDLE_PATH CLASS [--authorized] | "
                                    "location client remove ID"),
                     location});
}

} // namespace Dovractl
