#pragma once

#include "PlatformError.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// Bookmarks of files: opaque data, written by one process, that finds an item again later.
// Resolving asks the file system: call it off the GUI thread. Errors have the domain
// "FileBookmarks".
class FileBookmarks {
public:
    static constexpr auto errorDomain = "FileBookmarks";
    enum ErrorCode { notFound = -1, malformed = -2 };

    virtual ~FileBookmarks() = default;

    // The path of the item the bookmark stands for, without asking the user and without
    // mounting volumes; none, with the error, when the data is no bookmark or its item is gone.
    virtual std::optional<QString> resolve(const QByteArray& bookmark, Error* error) const = 0;
};

} // namespace Platform
