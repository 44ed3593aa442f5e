#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StoreFile.h"
#include "Platform/RevocableBookmarkService.h"

#include <QMap>
#include <QMutex>
#include <QStringList>

#include <memory>

namespace Platform {
class ActionLog;
} // namespace Platform

namespace Simulated {

class SimulatedNotificationCenter;

// The apps' revocable file bookmarks, kept in the machine's bookmarks.plist
// ({ bundle identifier: [ bookmarked path, … ] }). A revocation removes an app's entry and
// records what it revoked in the action log. A store that cannot be read refuses every change
// (a revocation too: nothing is revoked that cannot be recorded as revoked). A change of the set
// of apps holding bookmarks is announced on the distributed center (kClientsChangedNotification).
class SENTIVA_SIMULATED_EXPORT SimulatedRevocableBookmarkService final : public Platform::RevocableBookmarkService {
public:
    SimulatedRevocableBookmarkService(const Machine& machine, std::shared_ptr<Platform::ActionLog> actions,
                                      std::shared_ptr<SimulatedNotificationCenter> distributedCenter);

    bool revokeAllBookmarks(const QString& bundleIdentifier) override;
    std::optional<QVariantList> clients() const override;

    // ---- what the machine's own tools do ------------------------------------------------
    // Each returns false, with the reason, for a bad identifier or path or a store that cannot
    // be read or written, or a change that could not be announced.
    bool addBookmark(const QString& bundleIdentifier, const QString& path, QString* error = nullptr);
    bool revoke(const QString& bundleIdentifier, QString* error);
    // The bookmarked paths by bundle identifier; none, with the reason, when the store cannot be read.
    std::optional<QMap<QString, QStringList>> allBookmarks(QString* error = nullptr) const;
    // The paths one app holds; none when the store cannot be read.
    QStringList bookmarks(const QString& bundleIdentifier) const;

    // ---- test controls ------------------------------------------------------------------
    void failNextRevocation();
    // The next client list cannot be read (none).
    void failNextClientList();

private:
    // Whether the change was stored; *unannounced tells a stored change whose post failed.
    bool revokeStored(const QString& bundleIdentifier, QString* error, bool* unannounced);
    bool announce(QString* error);

    StoreFile m_store;
    std::shared_ptr<Platform::ActionLog> m_actions;
    std::shared_ptr<SimulatedNotificationCenter> m_distributedCenter;
    mutable QMutex m_mutex;
    bool m_failNextRevocation = false;
    mutable bool m_failNextClientList = false;
};

} // namespace Simulated
