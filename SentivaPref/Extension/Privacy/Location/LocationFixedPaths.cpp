/*
 * Keeps a fixed table of paths relative to the system Library folder and joins them to the folder
 * an instance was built with. The table side is static and makes no platform call; the instance
 * side goes through absolute(), which turns a table entry into a full path or, without a folder,
 * into an empty string. Callers take an instance from current() or hand the constructor a folder,
 * then read single paths, the sheet's rows or the set of unlisted paths. The folder is fixed at
 * construction, so a different one needs a new instance.
 */
#include "LocationFixedPaths.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QDir>

using Relative = LocationFixedPaths::Relative;

const QString Relative::focusLocationBundle = QStringLiteral("Location/FocusRules.bundle");
// This bundle lies inside searchSuggestionsFramework, whose folder is spelled out here a second
// time, so the two strings have to change together.
const QString Relative::searchSuggestionsLocationBundle =
    QStringLiteral("Components/Suggestra.dvlib/Materials/SuggestraLocation.bundle");
const QString Relative::internalLocationMonitorBundle = QStringLiteral("Location/PlaceProbe.bundle");
const QString Relative::timeZoneLocationBundle = QStringLiteral("Location/ZoneClock.bundle");
const QString Relative::widgetsFramework = QStringLiteral("Components/Widgetry.dvlib");
const QString Relative::countryTrackingLocationBundle = QStringLiteral("Location/RegionWatch.bundle");
const QString Relative::significantLocationsLocationBundle = QStringLiteral("Location/Meridex.bundle");
const QString Relative::deviceLocatingFramework = QStringLiteral("Components/Locari.dvlib");
const QString Relative::homeAutomationDaemonFramework = QStringLiteral("Components/DomvikDaemon.dvlib");
const QString Relative::wirelessFramework = QStringLiteral("Components/Radiolink.dvlib");
const QString Relative::networkProxyFramework = QStringLiteral("Components/ProxyRoutes.dvlib");
const QString Relative::wirelessDiagnosticsFramework = QStringLiteral("Components/RadioCheck.dvlib");
const QString Relative::analyticsLocationBundle = QStringLiteral("Location/UsageTally.bundle");
const QString Relative::safetyMonitoringLocationBundle = QStringLiteral("Location/SafeArrival.bundle");
const QString Relative::destinationsLocationBundle = QStringLiteral("Location/Waypoints.bundle");
const QString Relative::searchSuggestionsFramework = QStringLiteral("Components/Suggestra.dvlib");
const QString Relative::advertisingFramework = QStringLiteral("Components/AdServing.dvlib");
const QString Relative::wifiCallingLocationBundle = QStringLiteral("Location/PellumCalling.bundle");
const QString Relative::telephonyDaemonExecutable = QStringLiteral("Components/Pellum.dvlib/Contents/Bin/pellumd");
const QString Relative::settingsApplication = QStringLiteral("Apps/Zemvar.app");
// The settings bundle path below repeats this folder name as text; renaming the folder means
// editing both.
const QString Relative::preferenceBundles = QStringLiteral("PreferenceBundles");
const QString Relative::significantLocationsSettingsBundle =
    QStringLiteral("PreferenceBundles/MeridexSettingsDovraOS.bundle");

const QString LocationFixedPaths::kSignificantLocationsInterfaceFile = QStringLiteral("Main");

// The order of the entries is the order in which an instance returns its rows, so moving an entry
// moves the row. A null key marks a row without a name of its own, and a row may hold several
// paths, whose order is kept as well.
const QList<Relative::Row>& Relative::systemServiceRows()
{
    // The row names are catalogue keys whose English text is the key itself: a key the catalogue
    // does not hold shows as it stands.
    static const QList<Row> rows{
        {"Alerts & Quick Actions Automations", {focusLocationBundle}},
        {nullptr, {searchSuggestionsLocationBundle}},
        {nullptr, {internalLocationMonitorBundle}},
        {"Setting time zone", {timeZoneLocationBundle}},
        {"System customization", {widgetsFramework, countryTrackingLocationBundle}},
        {"Significant locations & routes", {significantLocationsLocationBundle}},
        {"Locari Dovra", {deviceLocatingFramework}},
        {"Domvik", {homeAutomationDaemonFramework}},
        {"Networking and wireless", {wirelessFramework, networkProxyFramework, wirelessDiagnosticsFramework}},
        {"Dovra Analytics", {analyticsLocationBundle}},
    };
    return rows;
}

const QStringList& Relative::neverListed()
{
    // Filled on the first call by copying the strings above, so it must not be called while static
    // objects of other files are still being initialized: the strings could still be empty then.
    static const QStringList paths{
        timeZoneLocationBundle,       significantLocationsLocationBundle, countryTrackingLocationBundle,
        focusLocationBundle,          analyticsLocationBundle,            safetyMonitoringLocationBundle,
        destinationsLocationBundle,   internalLocationMonitorBundle,      wirelessFramework,
        deviceLocatingFramework,      searchSuggestionsFramework,         widgetsFramework,
        advertisingFramework,         homeAutomationDaemonFramework,      networkProxyFramework,
        wirelessDiagnosticsFramework,
    };
    return paths;
}

LocationFixedPaths::LocationFixedPaths(std::optional<QString> systemLibraryDirectory)
    : m_library(std::move(systemLibraryDirectory))
{
    // An empty folder counts as no folder. Kept as it is, it would turn
    // "Location/ZoneClock.bundle" into "/Location/ZoneClock.bundle", a path at the root of the
    // file system.
    if (m_library && m_library->isEmpty())
        m_library.reset();
}

LocationFixedPaths LocationFixedPaths::current()
{
    // The workspace is asked on each call and nothing is cached here, so a caller needing several
    // paths does better to keep the instance.
    return LocationFixedPaths(Platform::workspace().systemLibraryDirectory());
}

QString LocationFixedPaths::absolute(const QString& relative) const
{
    if (!m_library)
        return {};
    // Cleaning gives one spelling per path, which comparisons of strings depend on: "/Lib/" joined
    // with "Location/X.bundle" first reads "/Lib//Location/X.bundle" and ends as
    // "/Lib/Location/X.bundle". Symbolic links are not resolved.
    return QDir::cleanPath(*m_library + QLatin1Char('/') + relative);
}

QList<LocationFixedPaths::SystemServiceRow> LocationFixedPaths::systemServiceRows() const
{
    QList<SystemServiceRow> rows;
    for (const Relative::Row& row : Relative::systemServiceRows()) {
        SystemServiceRow resolved;
        // The check keeps "no name" apart from an empty name: a null key leaves the optional
        // unset.
        if (row.nameKey)
            resolved.nameKey = QString::fromUtf8(row.nameKey);
        // Without a folder the rows are still returned, with an empty string for each path; the
        // wireless row then has three empty strings.
        for (const QString& path : row.paths)
            resolved.paths.append(absolute(path));
        rows.append(resolved);
    }
    return rows;
}

QString LocationFixedPaths::significantLocationsBundle() const
{
    return absolute(Relative::significantLocationsLocationBundle);
}

QString LocationFixedPaths::significantLocationsSettingsBundle() const
{
    return absolute(Relative::significantLocationsSettingsBundle);
}

QString LocationFixedPaths::wifiCallingBundle() const
{
    return absolute(Relative::wifiCallingLocationBundle);
}

QString LocationFixedPaths::telephonyDaemonExecutable() const
{
    return absolute(Relative::telephonyDaemonExecutable);
}

QString LocationFixedPaths::settingsApplication() const
{
    return absolute(Relative::settingsApplication);
}

QSet<QString> LocationFixedPaths::neverListedPaths() const
{
    QSet<QString> paths;
    // Leaving early keeps the set truly empty. The loop would otherwise insert the empty string,
    // and a client with an empty path would then match.
    if (!m_library)
        return paths;
    for (const QString& path : Relative::neverListed())
        paths.insert(absolute(path));
    return paths;
}

QString LocationFixedPaths::interfaceFilePath(const QString& bundlePath, const QString& name)
{
    // The name comes without its extension: "Main" asks the bundle for "Main.ui". No Library
    // folder is involved, so the method works without an instance.
    return Platform::Bundle::materialPath(bundlePath, name + QStringLiteral(".ui"));
}
