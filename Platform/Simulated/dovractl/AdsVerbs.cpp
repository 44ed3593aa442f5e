/*
 * Handles the "ads" verb, which stores one of two advertising settings on the simulated machine.
 * The first argument picks the setting and the second is parsed into its value. The setter called
 * reports success as its result and puts a reason in an error text, which becomes the Failure that
 * ends the verb.
 */
#include "Verbs.h"

#include "../SimulatedAdTracking.h"

#include "Platform/SafeText.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("ads personalized on|off | ads switch shown|hidden|disabled");

void ads(Context& context, const QStringList& args)
{
    expectArgs(args, 2, 2, kUsage);
    auto& tracking = context.platform().adTracking();
    QString error;
    QString unannounced;
    bool stored = false;
    if (args.at(0) == QLatin1String("personalized")) {
        stored = tracking.setPersonalizedAds(parseOnOff(args.at(1)), &error, &unannounced);
    } else if (args.at(0) == QLatin1String("switch")) {
        // A word that names no state yields an empty result, so it is refused here and the setter
        // never sees it.
        const auto state = Simulated::SimulatedAdTracking::switchStateOfWord(args.at(1));
        if (!state)
            throw Failure(QStringLiteral("expected shown, hidden or disabled, got %1").arg(Platform::SafeText::quoted(args.at(1))));
        stored = tracking.setSwitchState(*state, &error, &unannounced);
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
    if (!stored)
        throw Failure(error);
    // A change stored but not announced is said as every verb's is, once the verb has ended
    // (requireAnnounced).
}

} // namespace

void addAdsVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("ads"), kUsage, ads});
}

} // namespace Dovractl
