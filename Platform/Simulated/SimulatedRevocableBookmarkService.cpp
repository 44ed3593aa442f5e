#include "SimulatedRevocableBookmarkService.h"

#include "Platform/ActionLog.h"
#include "Platform/PropertyList.h"

#include <QFileInfo>

namespace Simulated {

SimulatedRevocableBookmarkService::SimulatedRevocableBookmarkService(Machine machine,
                                                                     std::shared_ptr<Platform::ActionLog> actions)
    : m_machine(std::move(machine))
    , m_actions(std::move(actions))
{
}

QVariantMap SimulatedRevocableBookmarkService::read() const
{
    if (!QFileInfo::exists(m_machine.bookmarksFile()))
        return {};
    return Platform::PropertyList::readFile(m_machine.bookmarksFile()).toMap();
}

bool SimulatedRevocableBookmarkService::revokeAllBookmarks(const QString& bundleIdentifier)
{
    QStringList revoked;
    {
        QMutexLocker lock(&m_mutex);
        if (std::exchange(m_failNextRevocation, false) || bundleIdentifier.isEmpty())
            return false;
        QVariantMap all = read();
        revoked = all.take(bundleIdentifier).toStringList();
        if (!revoked.isEmpty() && !Platform::PropertyList::writeFile(m_machine.bookmarksFile(), all))
            return false;
    }
    m_actions->record(QStringLiteral("revoke bookmarks of %1: %2")
                          .arg(bundleIdentifier, revoked.isEmpty() ? QStringLiteral("none") : revoked.join(u", ")));
    return true;
}

bool SimulatedRevocableBookmarkService::addBookmark(const QString& bundleIdentifier, const QString& path)
{
    QMutexLocker lock(&m_mutex);
    QVariantMap all = read();
    QStringList paths = all.value(bundleIdentifier).toStringList();
    if (!paths.contains(path))
        paths.append(path);
    all.insert(bundleIdentifier, paths);
    return Platform::PropertyList::writeFile(m_machine.bookmarksFile(), all);
}

QStringList SimulatedRevocableBookmarkService::bookmarks(const QString& bundleIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    return read().value(bundleIdentifier).toStringList();
}

QStringList SimulatedRevocableBookmarkService::applications() const
{
    QMutexLocker lock(&m_mutex);
    return read().keys();
}

void SimulatedRevocableBookmarkService::failNextRevocation()
{
    QMutexLocker lock(&m_mutex);
    m_failNextRevocation = true;
}

} // namespace Simulated
