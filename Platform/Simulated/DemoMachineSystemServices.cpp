/*
 * Lays out system bundles in the machine's Library folder and registers location clients that
 * point at them. One table drives the creation of the bundles; the daemon script, an application
 * and a settings bundle with its interface file follow, then the clients, and last the telephony
 * fact and device locating. The clients repeat paths from the table, so the two lists have to
 * agree. The first step that fails ends the work with false and a reason, and what earlier steps
 * wrote stays in place.
 */
#include "DemoMachineSystemServices.h"

#include "Bundles.h"
#include "SimulatedClock.h"
#include "SimulatedDeviceFacts.h"
#include "SimulatedDeviceLocatingService.h"
#include "SimulatedLocationService.h"
#include "SimulatedPlatform.h"
#include "SimulatedTelephonyCapabilities.h"

#include "Platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Simulated::DemoMachine {

namespace {

// A system service's key is this prefix followed by the full path of its bundle, so the key alone
// names the bundle and the client can leave its bundlePath unset.
const QString kBundlePrefix = Platform::LocationService::kBundleClientKeyPrefix;

// The significant-locations settings: a sheet with the list of places and a Done button.
const char kSignificantLocationsForm[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>SignificantLocationsSettings</class>
 <widget class="QDialog" name="SignificantLocationsSettings">
  <property name="windowTitle"><string>Significant Locations</string></property>
  <layout class="QVBoxLayout" name="layout">
   <item>
    <widget class="QLabel" name="explanation">
     <property name="text"><string>This Dovra remembers the places you go often, to offer information about them when it helps.</string></property>
     <property name="wordWrap"><bool>true</bool></property>
    </widget>
   </item>
   <item>
    <widget class="QCheckBox" name="SignificantLocations_Toggle">
     <property name="text"><string>Significant Locations</string></property>
     <property name="checked"><bool>true</bool></property>
    </widget>
   </item>
   <item>
    <widget class="QListWidget" name="places">
     <property name="accessibleName"><string>Places</string></property>
     <item><property name="text"><string>Home</string></property></item>
     <item><property name="text"><string>Work</string></property></item>
     <item><property name="text"><string>Harbour Market</string></property></item>
    </widget>
   </item>
   <item>
    <widget class="QDialogButtonBox" name="buttons">
     <property name="standardButtons"><set>QDialogButtonBox::Ok</set></property>
    </widget>
   </item>
  </layout>
 </widget>
 <connections>
  <connection><sender>buttons</sender><signal>accepted()</signal><receiver>SignificantLocationsSettings</receiver><slot>accept()</slot></connection>
 </connections>
</ui>
)";

// Makes the bundle's materials folder, then writes its information file. Callers pass a valid
// error pointer, since a failed write stores its message there without a check.
bool createBundle(const QString& path, const QVariantMap& info, QString* error)
{
    if (!MachineFile::makeFolders(Platform::Bundle::materialsPath(path), error))
        return false;
    QString reason;
    // The writer's reason goes into a string of its own, so that the message can put the path of
    // the information file in front of it.
    if (Platform::PropertyList::writeFile(Bundles::infoPlistPath(path), info, &reason))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(Bundles::infoPlistPath(path), reason);
    return false;
}

} // namespace

// Runs each step in order and gives true only when all succeeded. The error pointer must be valid:
// several failures write through it directly.
bool seedSystemServices(SimulatedPlatform& platform, QString* error)
{
    const QString library = platform.machine().systemLibraryDir();
    // Joins a path relative to the Library folder to its full path: "Apps/Zemvar.app" becomes the
    // folder, a slash and that text. The text is read as Latin-1, so a path with other characters
    // would come out wrong.
    const auto at = [&](const char* relative) { return library + QLatin1Char('/') + QLatin1String(relative); };

    // The components, with their bundle identifier and, for the one without a row name, a display name.
    struct Component {
        const char* path;
        const char* identifier;
        const char* displayName;
    };
    // A path changed here must also be changed in the client list below, and for Pellum.dvlib in
    // the daemon's path. Not each bundle has a client: SafeArrival, Waypoints and AdServing are
    // only laid out.
    static const Component components[] = {
        {"Location/FocusRules.bundle", "com.orvane.location.focus", nullptr},
        {"Components/Suggestra.dvlib", "com.orvane.Suggestra", nullptr},
        {"Components/Suggestra.dvlib/Materials/SuggestraLocation.bundle", "com.orvane.Suggestra.location",
         "Suggestra Suggestions"},
        {"Location/ZoneClock.bundle", "com.orvane.location.timezone", nullptr},
        {"Components/Widgetry.dvlib", "com.orvane.Widgetry", nullptr},
        {"Location/RegionWatch.bundle", "com.orvane.location.country", nullptr},
        {"Location/Meridex.bundle", "com.orvane.location.significant", nullptr},
        {"Components/Locari.dvlib", "com.orvane.Locari", nullptr},
        {"Components/DomvikDaemon.dvlib", "com.orvane.DomvikDaemon", nullptr},
        {"Components/Radiolink.dvlib", "com.orvane.Radiolink", nullptr},
        {"Components/ProxyRoutes.dvlib", "com.orvane.ProxyRoutes", nullptr},
        {"Components/RadioCheck.dvlib", "com.orvane.RadioCheck", nullptr},
        {"Location/UsageTally.bundle", "com.orvane.location.analytics", nullptr},
        {"Location/SafeArrival.bundle", "com.orvane.location.safety", nullptr},
        {"Location/Waypoints.bundle", "com.orvane.location.destinations", nullptr},
        {"Components/AdServing.dvlib", "com.orvane.AdServing", nullptr},
        {"Location/PellumCalling.bundle", "com.orvane.location.pellum", nullptr},
        {"Components/Pellum.dvlib", "com.orvane.Pellum", nullptr},
    };
    for (const Component& component : components) {
        // Built anew for each component, so a display name set for one cannot carry over to the
        // next.
        QVariantMap info{{Platform::Bundle::kIdentifierKey, QString::fromLatin1(component.identifier)},
                         {Platform::Bundle::kKindKey, QStringLiteral("bundle")}};
        // A null name leaves the key out altogether instead of storing an empty name. Only
        // SuggestraLocation.bundle gets the third key.
        if (component.displayName)
            info.insert(Platform::Bundle::kDisplayNameKey, QString::fromUtf8(component.displayName));
        if (!createBundle(at(component.path), info, error))
            return false;
    }

    // Lies inside the Pellum.dvlib bundle made by the loop above. The same path serves twice: the
    // script is written there, and the telephony client names it as its executable.
    const QString telephonyDaemon = at("Components/Pellum.dvlib/Contents/Bin/pellumd");
    const QString settings = at("PreferenceBundles/MeridexSettingsDovraOS.bundle");
    QString step;
    // The steps run from left to right and stop at the first failure, whose reason is then in
    // step. The settings bundle is made before Main.ui is placed in its materials folder. Only the
    // daemon's script asks for the owner's execute permission.
    if (!Bundles::writeBundleFile(telephonyDaemon, "#!/bin/sh\n# simulated telephony daemon\nexit 0\n", QFileDevice::ExeOwner,
                                  &step)
        || !Bundles::createApplication(at("Apps/Zemvar.app"), QStringLiteral("com.orvane.zemvar"),
                                       QStringLiteral("Zemvar"), &step)
        || !createBundle(settings, {{Platform::Bundle::kIdentifierKey, QStringLiteral("com.orvane.MeridexSettings")},
                                    {Platform::Bundle::kKindKey, QStringLiteral("bundle")}}, &step)
        || !Bundles::writeBundleFile(Platform::Bundle::materialPath(settings, QStringLiteral("Main.ui")),
                                     kSignificantLocationsForm, {}, &step)) {
        *error = QStringLiteral("cannot lay out the system Library folder: ") + step;
        return false;
    }

    // The location daemon's system clients: by bundle path, or by a key that names the bundle.
    const QDateTime now = platform.clock().now();
    // Fills in what the listed clients differ in. The start and stop times and the executable keep
    // the defaults of Client, and are set afterwards where one is needed.
    const auto client = [](QString key, std::optional<QString> bundlePath, int entityClass, bool authorized) {
        SimulatedLocationService::Client c;
        c.key = std::move(key);
        c.bundlePath = std::move(bundlePath);
        c.entityClass = entityClass;
        c.authorized = authorized;
        return c;
    };
    using L = Platform::LocationService;
    // The order matters, because the times below are set by position: a client inserted before
    // Radiolink would move them to the wrong entries. Services are keyed by prefix and bundle
    // path, daemons by identifier with the path given separately; PellumCalling has both the
    // prefixed key and the path.
    QList<SimulatedLocationService::Client> clients{
        client(kBundlePrefix + at("Location/FocusRules.bundle"), std::nullopt, L::kEntityClassSystemService, true),
        client(kBundlePrefix + at("Components/Suggestra.dvlib/Materials/SuggestraLocation.bundle"), std::nullopt,
               L::kEntityClassSystemService, true),
        client(kBundlePrefix + at("Location/ZoneClock.bundle"), std::nullopt, L::kEntityClassSystemService, true),
        client(QStringLiteral("com.orvane.Widgetry"), at("Components/Widgetry.dvlib"), L::kEntityClassSystemDaemon, false),
        client(kBundlePrefix + at("Location/RegionWatch.bundle"), std::nullopt, L::kEntityClassSystemService, true),
        client(kBundlePrefix + at("Location/Meridex.bundle"), std::nullopt, L::kEntityClassSystemService, false),
        client(QStringLiteral("com.orvane.Locari"), at("Components/Locari.dvlib"), L::kEntityClassSystemDaemon, true),
        client(QStringLiteral("com.orvane.DomvikDaemon"), at("Components/DomvikDaemon.dvlib"), L::kEntityClassSystemDaemon, false),
        client(QStringLiteral("com.orvane.Radiolink"), at("Components/Radiolink.dvlib"), L::kEntityClassSystemDaemon, true),
        client(QStringLiteral("com.orvane.ProxyRoutes"), at("Components/ProxyRoutes.dvlib"), L::kEntityClassSystemDaemon, true),
        client(QStringLiteral("com.orvane.RadioCheck"), at("Components/RadioCheck.dvlib"),
               L::kEntityClassSystemDaemon, false),
        client(kBundlePrefix + at("Location/UsageTally.bundle"), std::nullopt, L::kEntityClassSystemService, true),
        client(kBundlePrefix + at("Location/PellumCalling.bundle"), at("Location/PellumCalling.bundle"),
               L::kEntityClassSystemService, true),
    };
    // Positions count from zero, so 2 is ZoneClock, 0 is FocusRules, 6 is Locari and 8 is
    // Radiolink. All four are authorized; the clients that are not get no times.
    clients[2].started = now;                     // time zone: receiving now
    // Two hours are 7200 seconds: with the machine's clock at 12:00, the stop time is 10:00.
    clients[0].stopped = now.addSecs(-2 * 3600);  // focus: two hours ago
    clients[6].stopped = now.addDays(-30);        // device locating: a month ago
    clients[8].stopped = now.addSecs(-600);       // wireless: ten minutes ago
    // This client is known by its executable and not by a bundle, so it is built without the
    // helper. Appending it after the times are set leaves the positions used above unchanged.
    SimulatedLocationService::Client telephony;
    telephony.key = QStringLiteral("com.orvane.pellumd");
    telephony.executable = telephonyDaemon;
    telephony.entityClass = L::kEntityClassSystemDaemon;
    telephony.authorized = true;
    clients.append(telephony);
    for (const SimulatedLocationService::Client& c : std::as_const(clients)) {
        QString reason;
        // Clients are added one at a time; a refused one ends the seeding, and the message carries
        // its key to tell which entry it was.
        if (!platform.location().addClient(c, &reason)) {
            *error = QStringLiteral("cannot write the location client %1: %2").arg(c.key, reason);
            return false;
        }
    }

    // The error pointer is handed on as it is, so the message is the one setFact gives, without a
    // prefix.
    if (!platform.deviceFacts().setFact(SimulatedTelephonyCapabilities::kSupportsPellumCallingFact, true, error))
        return false;
    QString reason;
    if (!platform.deviceLocating().setEnabled(true, &reason)) {
        *error = QStringLiteral("cannot write the device's state: ") + reason;
        return false;
    }
    return true;
}

} // namespace Simulated::DemoMachine
