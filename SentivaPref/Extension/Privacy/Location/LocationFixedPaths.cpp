#include "LocationFixedPaths.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QDir>

using Relative = LocationFixedPaths::Relative;

const QString Relative::focusLocationBundle = QStringLiteral("LocationBundles/FocusAutomation.bundle");
const QString Relative::searchSuggestionsLocationBundle =
    QStringLiteral("PrivateFrameworks/Suggestra.framework/Resources/SuggestraLocation.bundle");
const QString Relative::internalLocationMonitorBundle = QStringLiteral("LocationBundles/LocationMonitor.bundle");
const QString Relative::timeZoneLocationBundle = QStringLiteral("LocationBundles/TimeZone.bundle");
const QString Relative::widgetsFramework = QStringLiteral("PrivateFrameworks/Widgetry.framework");
const QString Relative::countryTrackingLocationBundle = QStringLiteral("LocationBundles/CountryTracking.bundle");
const QString Relative::significantLocationsLocationBundle = QStringLiteral("LocationBundles/SignificantLocations.bundle");
const QString Relative::deviceLocatingFramework = QStringLiteral("PrivateFrameworks/Locari.framework");
const QString Relative::homeAutomationDaemonFramework = QStringLiteral("PrivateFrameworks/DomvikDaemon.framework");
const QString Relative::wirelessFramework = QStringLiteral("PrivateFrameworks/Wireless.framework");
const QString Relative::networkProxyFramework = QStringLiteral("PrivateFrameworks/NetworkProxy.framework");
const QString Relative::wirelessDiagnosticsFramework = QStringLiteral("PrivateFrameworks/WirelessDiagnostics.framework");
const QString Relative::analyticsLocationBundle = QStringLiteral("LocationBundles/Analytics.bundle");
const QString Relative::safetyMonitoringLocationBundle = QStringLiteral("LocationBundles/SafetyMonitor.bundle");
const QString Relative::destinationsLocationBundle = QStringLiteral("LocationBundles/Destinations.bundle");
const QString Relative::searchSuggestionsFramework = QStringLiteral("PrivateFrameworks/Suggestra.framework");
const QString Relative::advertisingFramework = QStringLiteral("PrivateFrameworks/AdPlatform.framework");
const QString Relative::wifiCallingLocationBundle = QStringLiteral("LocationBundles/PellumCalling.bundle");
const QString Relative::telephonyDaemonExecutable = QStringLiteral("PrivateFrameworks/Telephony.framework/Support/pellumd");
const QString Relative::settingsApplication = QStringLiteral("CoreServices/Zemvar.app");
const QString Relative::preferenceBundles = QStringLiteral("PreferenceBundles");
const QString Relative::significantLocationsSettingsBundle =
    QStringLiteral("PreferenceBundles/MeridexSettingsDovraOS.bundle");

const QString LocationFixedPaths::kSignificantLocationsInterfaceFile = QStringLiteral("Main");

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
    if (m_library && m_library->isEmpty())
        m_library.reset();
}

LocationFixedPaths LocationFixedPaths::current()
{
    return LocationFixedPaths(Platform::workspace().systemLibraryDirectory());
}

QString LocationFixedPaths::absolute(const QString& relative) const
{
    if (!m_library)
        return {};
    return QDir::cleanPath(*m_library + QLatin1Char('/') + relative);
}

QList<LocationFixedPaths::SystemServiceRow> LocationFixedPaths::systemServiceRows() const
{
    QList<SystemServiceRow> rows;
    for (const Relative::Row& row : Relative::systemServiceRows()) {
        SystemServiceRow resolved;
        if (row.nameKey)
            resolved.nameKey = QString::fromUtf8(row.nameKey);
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
    if (!m_library)
        return paths;
    for (const QString& path : Relative::neverListed())
        paths.insert(absolute(path));
    return paths;
}

QString LocationFixedPaths::interfaceFilePath(const QString& bundlePath, const QString& name)
{
    return Platform::Bundle::materialPath(bundlePath, name + QStringLiteral(".ui"));
}
