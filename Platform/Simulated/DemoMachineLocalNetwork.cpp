/*
 * Writes one local-network configuration each for the console user and for the user sam, then
 * switches personalized ads on. Both user records are looked up first because a configuration's
 * name contains its owner's uuid. Small helpers build the rules and the configurations, and the
 * finished list replaces the stored one in a single update. The advertising settings follow only
 * if that update succeeded.
 */
#include "DemoMachineLocalNetwork.h"

#include "ConsoleUser.h"
#include "SimulatedAdTracking.h"
#include "SimulatedDeviceFacts.h"
#include "SimulatedDirectoryService.h"
#include "SimulatedNetworkConfigurationStore.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

namespace {

using Platform::NetworkPathRule;

const QString kNetworkPrivacy = QStringLiteral("com.orvane.preferences.networkprivacy");

// Turns an allow-or-deny choice into a rule for one signing identifier.
NetworkPathRule decision(const char* signingIdentifier, bool allowed)
{
    NetworkPathRule rule = NetworkPathRule::withSigningIdentifier(QString::fromLatin1(signingIdentifier));
    rule.multicastPreferenceSet = true;
    // The rule stores the denial, so the choice is inverted: allowed = false for
    // com.chatterly.desktop gives denyMulticast = true.
    rule.denyMulticast = !allowed;
    return rule;
}

Platform::NetworkConfiguration configurationOf(const Platform::UserRecord& user, QList<NetworkPathRule> rules)
{
    // The name is the shared prefix, a dot and the user's uuid, which keeps the two users'
    // configurations apart. The rules were taken by value, so they can be moved.
    return {kNetworkPrivacy + QLatin1Char('.') + user.uuid, Platform::NetworkPathController{std::move(rules)}};
}

} // namespace

bool seedLocalNetworkAndAdvertising(SimulatedPlatform& platform, QString* error)
{
    // The console user is worked out from the device facts and the directory together, so both
    // must be seeded before this call.
    const std::optional<Platform::UserRecord> owner = consoleUser(platform.deviceFacts(), platform.directory());
    const std::optional<Platform::UserRecord> other = platform.directory().user(QStringLiteral("sam"));
    if (!owner || !other) {
        *error = QStringLiteral("the demo users are missing");
        return false;
    }
    // An app that is not installed, named by the rule's path too.
    NetworkPathRule notInstalled = decision("com.streamora.cast", true);
    notInstalled.path = platform.machine().applicationsDir() + QStringLiteral("/Streamora.app");
    const QList<Platform::NetworkConfiguration> configurations{
        configurationOf(*owner, {decision("com.meetly.client", true), decision("com.tunebox.player", true),
                                 decision("com.chatterly.desktop", false), notInstalled}),
        configurationOf(*other, {decision("com.scribbla.app", true)}),
    };
    // The callback assigns the whole list, so configurations stored earlier are dropped rather
    // than merged with these. It returns true because it has no failure of its own to report.
    if (!platform.networkConfigurations().update(
            [&](QList<Platform::NetworkConfiguration>& stored, QString*) {
                stored = configurations;
                return true;
            },
            error))
        return false;
    // Both advertising calls need somewhere to put this text; it is kept apart from *error and is
    // not passed to the caller.
    QString unannounced;
    return platform.adTracking().setPersonalizedAds(true, error, &unannounced)
           && platform.adTracking().setSwitchState(SimulatedAdTracking::SwitchState::shown, error, &unannounced);
}

} // namespace Simulated::DemoMachine
