#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The platform components the location lists know by path: the rows of the System Services
// sheet, the significant-locations settings, and the clients the app list treats specially.
// Every path lies in the system Library folder; the table holds them relative to it, and an
// instance resolves them against the folder the workspace reports (without one, every path is
// empty and matches nothing).
class LocationFixedPaths {
public:
    // One row of the System Services sheet.
    struct SystemServiceRow {
        std::optional<QString> nameKey;  // none: the first bundle's display name
        QStringList paths;               // absolute, in order
    };

    explicit LocationFixedPaths(std::optional<QString> systemLibraryDirectory);
    // Resolved against the installed workspace's system Library folder. A platform call: not on
    // the GUI thread.
    static LocationFixedPaths current();

    const std::optional<QString>& systemLibraryDirectory() const { return m_library; }
    // The absolute path of a path relative to the system Library folder; empty without a folder.
    QString absolute(const QString& relative) const;

    // The System Services rows in display order, each with its bundles.
    QList<SystemServiceRow> systemServiceRows() const;
    // The significant-locations location bundle: its row has the details button.
    QString significantLocationsBundle() const;
    // The significant-locations settings bundle, shown as a sheet by that row.
    QString significantLocationsSettingsBundle() const;
    // The Wi-Fi calling location bundle (its client gets a row of its own in the sheet).
    QString wifiCallingBundle() const;
    // The telephony daemon's executable (its client is never an app row).
    QString telephonyDaemonExecutable() const;
    // The settings application (the icon of the System Services row).
    QString settingsApplication() const;
    // System components whose clients are never app rows.
    QSet<QString> neverListedPaths() const;

    // The relative paths, for whoever lays out a system Library folder.
    struct Relative {
        static const QString focusLocationBundle;
        static const QString searchSuggestionsLocationBundle;
        static const QString internalLocationMonitorBundle;  // only on internal installs
        static const QString timeZoneLocationBundle;
        static const QString widgetsFramework;
        static const QString countryTrackingLocationBundle;
        static const QString significantLocationsLocationBundle;
        static const QString deviceLocatingFramework;
        static const QString homeAutomationDaemonFramework;
        static const QString wirelessFramework;
        static const QString networkProxyFramework;
        static const QString wirelessDiagnosticsFramework;
        static const QString analyticsLocationBundle;
        static const QString safetyMonitoringLocationBundle;
        static const QString destinationsLocationBundle;
        static const QString searchSuggestionsFramework;
        static const QString advertisingFramework;
        static const QString wifiCallingLocationBundle;
        static const QString telephonyDaemonExecutable;
        static const QString settingsApplication;
        static const QString preferenceBundles;
        static const QString significantLocationsSettingsBundle;
        // The System Services rows: name key (or none) and relative bundle paths.
        struct Row {
            const char* nameKey;
            QStringList paths;
        };
        static const QList<Row>& systemServiceRows();
        static const QStringList& neverListed();
    };

    // The interface file of the significant-locations settings bundle.
    static const QString kSignificantLocationsInterfaceFile;  // "Main"
    static QString interfaceFilePath(const QString& bundlePath, const QString& name);

private:
    std::optional<QString> m_library;
};
