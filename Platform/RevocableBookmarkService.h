#pragma once

#include <QString>

namespace Platform {

// The platform's store of revocable file bookmarks: the documents an app may reopen without
// asking again. Blocking: call it off the GUI thread.
class RevocableBookmarkService {
public:
    virtual ~RevocableBookmarkService() = default;

    // Revokes every revocable file bookmark the app with that bundle identifier holds. True when
    // the store took the revocation (also when the app held none).
    virtual bool revokeAllBookmarks(const QString& bundleIdentifier) = 0;
};

} // namespace Platform
