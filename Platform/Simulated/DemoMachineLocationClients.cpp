#include "DemoMachineLocationClients.h"

#include "Bundles.h"
#include "SimulatedClock.h"
#include "SimulatedLocationService.h"
#include "SimulatedPlatform.h"
#include "SimulatedWorkspace.h"

#include "Platform/PropertyList.h"

#include <QDir>
#include <QFile>

namespace Simulated::DemoMachine {

namespace {

using L = Platform::LocationService;

// A plug-in bundle inside an app's Contents/PlugIns, with its executable.
// False with the reason in *error.
bool createPlugIn(const QString& appPath, const QString& name, const QString& identifier, QString* executable,
                  QString* error)
{
    const QString bundle = appPath + QStringLiteral("/Contents/PlugIns/") + name + QStringLiteral(".dvplug");
    *executable = bundle + QStringLiteral("/Contents/Bin/") + name;
    if (!MachineFile::makeFolders(bundle + QStringLiteral("/Contents/Bin"), error))
        return false;
    QString reason;
    if (!Platform::PropertyList::writeFile(Bundles::infoPlistPath(bundle),
                                           QVariantMap{{Platform::Bundle::kIdentifierKey, identifier},
                                                       {Platform::Bundle::kNameKey, name},
                                                       {Platform::Bundle::kExecutableKey, name},
                                                       {Platform::Bundle::kKindKey, QStringLiteral("plug-in")}},
                                           &reason)) {
        *error = QStringLiteral("cannot write %1: %2").arg(Bundles::infoPlistPath(bundle), reason);
        return false;
    }
    return Bundles::writeBundleFile(*executable, "#!/bin/sh\n# simulated plug-in\nexit 0\n", QFile::ExeOwner, error);
}

} // namespace

bool seedLocationClients(SimulatedPlatform& platform, QString* error)
{
    SimulatedLocationService& location = platform.location();
    const SimulatedWorkspace& workspace = platform.workspace();
    const QDateTime now = platform.clock().now();
    const auto app = [&](const char* identifier) { return workspace.applicationPath(QString::fromLatin1(identifier)); };
    const auto executableOf = [&](const char* identifier) {
        const QString path = app(identifier);
        const std::optional<QVariantMap> info = Bundles::info(path);
        return path + QStringLiteral("/Contents/Bin/") + (info ? info->value(Platform::Bundle::kExecutableKey).toString() : QString());
    };

    QString plugIn;
    QString step;
    if (!createPlugIn(app("com.tunebox.player"), QStringLiteral("TuneboxWeather"), QStringLiteral("com.tunebox.player.weather"),
                      &plugIn, &step)) {
        *error = QStringLiteral("cannot create the demo plug-in: ") + step;
        return false;
    }

    const auto client = [](const char* key, int entityClass, bool authorized) {
        SimulatedLocationService::Client c;
        c.key = QString::fromLatin1(key);
        c.entityClass = entityClass;
        c.authorized = authorized;
        return c;
    };
    // Known by bundle identifier only: the workspace finds the app. Used an hour ago.
    SimulatedLocationService::Client stillroom = client("com.orvane.Fotalia", L::kEntityClassApp, true);
    stillroom.bundleIdentifier = QStringLiteral("com.orvane.Fotalia");
    stillroom.stopped = now.addSecs(-3600);
    // By bundle path: one receiving location now, one refused three days ago, one never used.
    SimulatedLocationService::Client meetly = client("com.meetly.client", L::kEntityClassApp, true);
    meetly.bundleIdentifier = QStringLiteral("com.meetly.client");
    meetly.bundlePath = app("com.meetly.client");
    meetly.started = now;
    SimulatedLocationService::Client chatterly = client("com.chatterly.desktop", L::kEntityClassApp, false);
    chatterly.bundleIdentifier = QStringLiteral("com.chatterly.desktop");
    chatterly.bundlePath = app("com.chatterly.desktop");
    chatterly.stopped = now.addDays(-3);
    SimulatedLocationService::Client ledgerly = client("com.ledgerly.finance", L::kEntityClassApp, true);
    ledgerly.bundlePath = app("com.ledgerly.finance");
    // Allowed by the system: its switch cannot be changed. Known by bundle identifier, so the
    // workspace finds the app.
    SimulatedLocationService::Client linewright = client("com.orvane.Linewright", L::kEntityClassApp, true);
    linewright.bundleIdentifier = QStringLiteral("com.orvane.Linewright");
    linewright.whitelisted = true;
    // An app's helper known by its executable only: listed as the app; the location service
    // cannot name it for a change.
    SimulatedLocationService::Client helper = client("com.codelane.ide.locator", L::kEntityClassAppExtension, true);
    helper.executable = executableOf("com.codelane.ide");
    // A plug-in inside an app: listed as the app that carries it.
    SimulatedLocationService::Client weather = client("com.tunebox.player.weather", L::kEntityClassAppExtension, false);
    weather.executable = plugIn;
    // Allowed once, its app since deleted.
    SimulatedLocationService::Client gone = client("com.trailmap.viewer", L::kEntityClassApp, true);
    gone.bundleIdentifier = QStringLiteral("com.trailmap.viewer");
    gone.bundlePath = platform.machine().applicationsDir() + QStringLiteral("/Trailmap.app");
    gone.stopped = now.addDays(-40);
    // A client no list shows.
    SimulatedLocationService::Client sync = client("com.scribbla.app.sync", L::kEntityClassNeverListed, true);
    sync.bundlePath = app("com.scribbla.app");

    QString reason;
    if (!location.setEnabled(true, &reason)) {
        *error = QStringLiteral("cannot switch location services on: %1").arg(reason);
        return false;
    }
    for (const SimulatedLocationService::Client& c : {stillroom, meetly, chatterly, ledgerly, linewright, helper, weather, gone, sync}) {
        if (!location.addClient(c, &reason)) {
            *error = QStringLiteral("cannot write the location client %1: %2").arg(c.key, reason);
            return false;
        }
    }
    return true;
}

} // namespace Simulated::DemoMachine
