/*
 * Switches the window server's two privacy-indicator settings, throwing its error text when a
 * write fails.
 */
#include "Verbs.h"

#include "../SimulatedWindowServer.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("privacy-indicator allowed on|off | privacy-indicator suppress on|off");

// The window server's privacy-indicator settings, as its own configuration tool sets them.
void privacyIndicator(Context& context, const QStringList& args)
{
    expectArgs(args, 2, 2, kUsage);
    const QString setting = args.at(0);
    // The setting is checked before on|off is parsed, so below this point anything that is not
    // "allowed" must be "suppress".
    if (setting != QLatin1String("allowed") && setting != QLatin1String("suppress"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    const bool on = parseOnOff(args.at(1));
    auto& windowServer = context.platform().windowServer();
    QString error;
    // "allowed" sets whether suppression is allowed, not whether the indicator is; "suppress" sets
    // the suppression itself.
    const bool written = setting == QLatin1String("allowed") ? windowServer.setSuppressionAllowed(on, &error)
                                                             : windowServer.setSuppressed(on, &error);
    if (!written)
        throw Failure(error);
}

} // namespace

void addPrivacyIndicatorVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("privacy-indicator"), kUsage, privacyIndicator});
}

} // namespace Dovractl
