/*
 * Turns a path into bytes and back. The bytes hold nothing but the path, so a moved item no longer
 * resolves, and another item put in its place does.
 */
#include "SimulatedFileBookmarks.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Simulated {

QByteArray SimulatedFileBookmarks::bookmark(const QString& path)
{
    // Cleaning works on the text alone: "/a/b/../c" becomes "/a/c".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUtf8();
}

std::optional<QString> SimulatedFileBookmarks::resolve(const QByteArray& bookmark, Platform::Error* error) const
{
    const auto fail = [error](ErrorCode code, const QString& message) {
        if (error)
            *error = {QString::fromLatin1(errorDomain), code, message};
        return std::nullopt;
    };
    // Invalid bytes decode to replacement characters, so encoding again gives different bytes.
    const QString path = QString::fromUtf8(bookmark);
    // Text that does not come back as the same bytes, or holds control characters, is no path.
    const bool isText = path.toUtf8() == bookmark
                        && std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!isText || !QDir::isAbsolutePath(path))
        return fail(malformed, QStringLiteral("The data is not a bookmark."));
    const QFileInfo info(path);
    // A link whose target is gone does not exist for QFileInfo, but still counts here.
    if (!info.exists() && !info.isSymLink())
        return fail(notFound, QStringLiteral("The bookmarked item is gone."));
    return path;
}

} // namespace Simulated
