#pragma once

#include "Machine.h"
#include "StoreFile.h"
#include "Platform/RevocableBookmarkService.h"

#include <QMap>
#include <QMutex>
#include <QStringList>

#include <memory>

namespace Platform {
class ActionLog;
}

namespace Simulated {

// The apps' revocable file bookmarks, kept in the machine's bookmarks.plist
// ({ bundle identifier: [ bookmarked path, … ] }). A revocation removes an app's entry and
// records what it revoked in the action log. A store that cannot be read refuses every change
// (a revocation too: nothing is revoked that cannot be recorded as revoked).
class SimulatedRevocableBookmarkService final : public Platform::RevocableBookmarkService {
public:
    SimulatedRevocableBookmarkService(const Machine& machine, std::shared_ptr<Platform::ActionLog> actions);

    bool revokeAllBookmarks(const QString& bundleIdentifier) override;

    // ---- what the machine's own tools do ------------------------------------------------
    // Each returns false, with the reason, for a bad identifier or path or a store that cannot
    // be read or written.
    bool addBookmark(const QString& bundleIdentifier, const QString& path, QString* error = nullptr);
    bool revoke(const QString& bundleIdentifier, QString* error);
    // The bookmarked paths by bundle identifier; none, with the reason, when the store cannot be read.
    std::optional<QMap<QString, QStringList>> allBookmarks(QString* error = nullptr) const;
    // The paths one app holds; none when the store cannot be read.
    QStringList bookmarks(const QString& bundleIdentifier) const;

    // ---- test controls ------------------------------------------------------------------
    void failNextRevocation();

private:
    StoreFile m_store;
    std::shared_ptr<Platform::ActionLog> m_actions;
    mutable QMutex m_mutex;
    bool m_failNextRevocation = false;
};

} // namespace Simulated
