#include "DemoMachine.h"

#include "SimulatedDeviceFacts.h"
#include "SimulatedFeatureFlags.h"
#include "SimulatedLocationService.h"
#include "SimulatedPlatform.h"
#include "SimulatedWorkspace.h"

namespace Simulated::DemoMachine {

const std::vector<DemoApp>& demoApps()
{
    static const std::vector<DemoApp> apps{
        {"com.orvane.Fotalia", "Fotalia", false},
        {"com.orvane.Terminal", "Terminal", true},
        {"com.orvane.Notiva", "Notiva", false},
        {"com.brightcast.studio", "Brightcast Studio", false},
        {"com.chatterly.desktop", "Chatterly", true},
        {"com.codelane.ide", "Codelane", false},
        {"com.framewise.editor", "Framewise", false},
        {"com.ledgerly.finance", "Ledgerly", false},
        {"com.meetly.client", "Meetly", true},
        {"com.scribbla.app", "Scribbla", false},
        {"com.tunebox.player", "Tunebox", false},
        {"com.voxa.recorder", "Voxa Recorder", false},
        {"com.zapshot.capture", "Zapshot", false},
    };
    return apps;
}

namespace {

void seedFlags(SimulatedFeatureFlags& flags, bool demo)
{
    // The pane's newer layout and the features the demo shows.
    flags.setEnabled(QStringLiteral("SentivaPref"), QStringLiteral("Vyndo"), demo);
    flags.setEnabled(QStringLiteral("Basiva"), QStringLiteral("BasivaPasteboardVerification"), demo);
    flags.setEnabled(QStringLiteral("Telvaro"), QStringLiteral("Ruvello"), demo);
}

// Apps and system services that asked for the location, some of them allowed.
bool seedLocationClients(SimulatedPlatform& platform)
{
    struct Client {
        const char* key;
        const char* bundleIdentifier;  // an installed app, or none for a system service
        const char* systemPath;
        int entityClass;
        bool authorized;
    };
    static const Client clients[] = {
        {"com.orvane.Fotalia", "com.orvane.Fotalia", nullptr, Platform::LocationService::kEntityClassApp, true},
        {"com.meetly.client", "com.meetly.client", nullptr, Platform::LocationService::kEntityClassApp, true},
        {"com.chatterly.desktop", "com.chatterly.desktop", nullptr, Platform::LocationService::kEntityClassApp, false},
        {"com.ledgerly.finance", "com.ledgerly.finance", nullptr, Platform::LocationService::kEntityClassApp, true},
        {"com.orvane.timezoned", nullptr, "/System/Library/CoreServices/timezoned",
         Platform::LocationService::kEntityClassSystemService, true},
        {"com.orvane.findmyd", nullptr, "/System/Library/CoreServices/findmyd",
         Platform::LocationService::kEntityClassSystemDaemon, true},
        {"com.orvane.wifi.locator", nullptr, "/System/Library/PlugIns/WifiLocator.bundle",
         Platform::LocationService::kEntityClassSystemPlugin, false},
    };
    auto& location = platform.location();
    if (!location.setEnabled(true))
        return false;
    for (const Client& client : clients) {
        const QString path = client.bundleIdentifier
                                 ? platform.workspace().applicationPath(QString::fromLatin1(client.bundleIdentifier))
                                 : QString::fromLatin1(client.systemPath);
        if (!location.addClient(QString::fromLatin1(client.key), path, client.entityClass, client.authorized))
            return false;
    }
    return true;
}

} // namespace

bool seed(const Machine& machine, const SeedOptions& options, QString* error)
{
    if (machine.exists()) {
        *error = QStringLiteral("%1 already holds a machine").arg(machine.root());
        return false;
    }
    if (!machine.create()) {
        *error = QStringLiteral("cannot create a machine in %1").arg(machine.root());
        return false;
    }
    SimulatedPlatform platform(machine.root());
    platform.deviceFacts().setFact(QStringLiteral("RegionCode"), QStringLiteral("US"));
    seedFlags(platform.featureFlags(), options.content == Content::Demo);

    switch (options.content) {
    case Content::Empty:
        break;
    case Content::Demo:
        for (const DemoApp& app : demoApps()) {
            const QString id = QString::fromLatin1(app.bundleIdentifier);
            if (platform.workspace().installApplication(id, QString::fromLatin1(app.name)).isEmpty()) {
                *error = QStringLiteral("cannot install %1").arg(id);
                return false;
            }
            if (app.running)
                platform.workspace().launchApplication(id);
        }
        if (!seedLocationClients(platform)) {
            *error = QStringLiteral("cannot write the location clients");
            return false;
        }
        break;
    case Content::Large:
        for (int i = 0; i < options.largeAppCount; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            if (platform.workspace()
                    .installApplication(QStringLiteral("com.generated.app") + number, QStringLiteral("App ") + number)
                    .isEmpty()) {
                *error = QStringLiteral("cannot install generated app %1").arg(number);
                return false;
            }
        }
        break;
    }
    return true;
}

} // namespace Simulated::DemoMachine
