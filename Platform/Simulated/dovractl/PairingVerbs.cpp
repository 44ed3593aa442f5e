/*
 * Reads or sets the machine's pairing code, and maps device models to uniform types. The code
 * lives in the simulated defaults, the mapping in the simulated uniform types. Both handlers check
 * the shape of their arguments first and then throw the error text the platform hands back.
 */
#include "Verbs.h"

#include "../PairingSettings.h"
#include "../SimulatedDefaults.h"
#include "../SimulatedUniformTypes.h"
#include "Platform/SafeText.h"

namespace Dovractl {

namespace {

const QString kPairingUsage = QStringLiteral("pairing code [DIGITS]   print the code a pairing accepts, or set it (six digits)");
const QString kUniformTypeUsage = QStringLiteral("uniform-type set MODEL TYPE|- | uniform-type list");

void pairing(Context& context, const QStringList& args)
{
    expectArgs(args, 1, 2, kPairingUsage);
    if (args.at(0) != QLatin1String("code"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kPairingUsage);
    namespace Settings = Simulated::PairingSettings;
    Simulated::SimulatedDefaults& defaults = context.platform().defaults();
    // "pairing code" alone reads the code; a further argument is the new code.
    if (args.size() == 1) {
        QString error;
        const std::optional<QVariant> code = defaults.lookup(Settings::kDomain, Settings::kVerificationCodeKey, &error);
        // An empty optional means the lookup itself failed. A value that is missing, no string or
        // not six digits gets past this and is reported below as no code set.
        if (!code)
            throw Failure(error);
        if (code->typeId() != QMetaType::QString || !Settings::isVerificationCode(code->toString()))
            throw Failure(QStringLiteral("no pairing code is set"));
        print({code->toString()});
        return;
    }
    const QString& digits = args.at(1);
    // The same test guards reading, so a code refused here could not be printed later either. The
    // text may be anything at this point, hence the quoting.
    if (!Settings::isVerificationCode(digits))
        throw Failure(QStringLiteral("a pairing code is exactly six digits, got %1").arg(Platform::SafeText::quoted(digits)));
    QString error;
    if (!defaults.setScopedValue(Settings::kDomain, Settings::kVerificationCodeKey, digits, Platform::Defaults::Scope{}, &error))
        throw Failure(QStringLiteral("cannot write the pairing code: ") + error);
}

void uniformType(Context& context, const QStringList& args)
{
    Simulated::SimulatedUniformTypes& types = context.platform().uniformTypes();
    QString error;
    // The map is walked in key order, so the list comes out sorted by model.
    if (args.size() == 1 && args.at(0) == QLatin1String("list")) {
        const std::optional<QMap<QString, QString>> table = types.deviceModelTypes(&error);
        if (!table)
            throw Failure(error);
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            print({it.key(), it.value()});
        return;
    }
    if (args.size() != 3 || args.at(0) != QLatin1String("set"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUniformTypeUsage);
    // A lone "-" becomes no type at all, not the text "-": "uniform-type set M -" passes nullopt
    // for model M.
    const std::optional<QString> type = args.at(2) == QLatin1String("-") ? std::nullopt : std::optional<QString>(args.at(2));
    if (!types.setDeviceModelType(args.at(1), type, &error))
        throw Failure(error);
}

} // namespace

void addPairingVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("pairing"), kPairingUsage, pairing});
    table.push_back({QStringLiteral("uniform-type"), kUniformTypeUsage, uniformType});
}

} // namespace Dovractl
