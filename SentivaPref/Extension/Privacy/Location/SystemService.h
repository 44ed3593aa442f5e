#pragma once

#include "Platform/Bundle.h"
#include "Privacy/Framework/Rows/PrivacyItem.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// One row of the System Services sheet: a system component that uses location, made of one or
// more bundles. Its switch grants or withdraws location for all of its bundles after an
// administrator's authorization; it is on when any of them is authorized, and marked when one
// of them used location in the last 24 hours. Lives on the GUI thread.
class SystemService : public PrivacyItem {
    Q_OBJECT

public:
    // What a row is made of, found on disk: its name key and the bundles that exist, in order.
    struct Resolved {
        std::optional<QString> nameKey;
        QList<Platform::Bundle> bundles;
        bool significantLocations = false;  // the row that opens the significant-locations settings
    };

    // Looks the bundles up (platform calls: not on the GUI thread). None when no path names an
    // existing bundle. The row whose first path is significantLocationsPath gets the details button.
    static std::optional<Resolved> resolve(const std::optional<QString>& nameKey, const QStringList& paths,
                                           const QString& significantLocationsPath);
    // Makes the row on the GUI thread.
    static SystemService* make(const Resolved& resolved, QObject* parent = nullptr);

    const QList<Platform::Bundle>& bundles() const { return m_bundles; }
    QStringList bundlePaths() const;
    bool isSignificantLocations() const { return m_significantLocations; }

    // Set after each write of the row's authorization that the location service took; the
    // sheet's Done action reads and clears it.
    bool didChange() const { return m_didChange; }
    void setDidChange(bool changed) { m_didChange = changed; }

    // Re-reads the switch from the location service; stores it unless a change is in flight.
    QCoro::Task<> refreshEnabled();
    bool hasBundle(const QString& path) const;
    // Re-marks the row from the location clients: marked while its switch is on and one of its
    // clients used location less than 24 hours ago.
    QCoro::Task<> updateRecentlyAccessed();

    // ---- shared with the list (no platform state of their own)
    // Whether any of the bundles is authorized (platform calls: not on the GUI thread).
    static bool readAuthorized(const QList<Platform::Bundle>& bundles);
    // Whether a last use counts as recent at that moment: less than 24 hours before it (a use
    // after it counts too).
    static bool isRecent(const std::optional<QDateTime>& lastUse, const QDateTime& now);
    // The bundle path a client stands for: its "BundlePath", else what follows the bundle prefix
    // of its key; none for neither.
    static std::optional<QString> clientPath(const QString& key, const QVariant& info);
    // For each row (its bundle paths): whether a client whose first matching row it is used
    // location recently. Asks the location service for each client's last use (not on the GUI
    // thread). A row whose switch is off is never marked: the caller leaves it out.
    static QList<bool> recentRows(const QVariantMap& clients, const QList<QStringList>& rowPaths,
                                  const QDateTime& now);

private:
    SystemService(const QString& name, const Resolved& resolved, QObject* parent);
    void write(bool enabled, Completion completion);
    QCoro::Task<> applyWrite(bool enabled, Completion completion);
    void storeEnabled(bool enabled);

    const QList<Platform::Bundle> m_bundles;
    const bool m_significantLocations;
    bool m_didChange = false;
};

// Over the paths of the row's bundles, in order.
size_t qHash(const SystemService& service, size_t seed = 0);
