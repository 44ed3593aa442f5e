#pragma once

#include "Machine.h"
#include "Platform/RevocableBookmarkService.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace Platform {
class ActionLog;
}

namespace Simulated {

// The apps' revocable file bookmarks, kept in the machine's bookmarks.plist
// ({ bundle identifier: [ bookmarked path, … ] }). A revocation removes an app's entry and
// records what it revoked in the action log.
class SimulatedRevocableBookmarkService final : public Platform::RevocableBookmarkService {
public:
    SimulatedRevocableBookmarkService(Machine machine, std::shared_ptr<Platform::ActionLog> actions);

    bool revokeAllBookmarks(const QString& bundleIdentifier) override;

    // ---- what the machine's own tools do ------------------------------------------------
    // Adds a bookmark of the app to the path; false when the store cannot be written.
    bool addBookmark(const QString& bundleIdentifier, const QString& path);
    QStringList bookmarks(const QString& bundleIdentifier) const;
    // Bundle identifiers of the apps that hold bookmarks, sorted.
    QStringList applications() const;

    // ---- test controls ------------------------------------------------------------------
    void failNextRevocation();

private:
    QVariantMap read() const;  // with m_mutex held

    Machine m_machine;
    std::shared_ptr<Platform::ActionLog> m_actions;
    mutable QMutex m_mutex;
    bool m_failNextRevocation = false;
};

} // namespace Simulated
