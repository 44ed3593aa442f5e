#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

namespace Platform {

// The platform's store of revocable file bookmarks: the documents an app may reopen without
// asking again. Blocking: call it off the GUI thread.
class RevocableBookmarkService {
public:
    virtual ~RevocableBookmarkService() = default;

    // Revokes every revocable file bookmark the app with that bundle identifier holds. True when
    // the store took the revocation (also when the app held none).
    virtual bool revokeAllBookmarks(const QString& bundleIdentifier) = 0;

    // The apps that hold revocable bookmarks: one dictionary per app, its bundle identifier under
    // kClientBundleIdentifierKey. None when the store cannot be read.
    virtual std::optional<QVariantList> clients() const = 0;

    static inline const QString kClientBundleIdentifierKey = QStringLiteral("bundleIdentifier");
    // Posted on the distributed center whenever the set of apps that hold bookmarks changed.
    static inline const QString kClientsChangedNotification = QStringLiteral("com.orvane.bookmarks.clientsDidChange");
};

} // namespace Platform
