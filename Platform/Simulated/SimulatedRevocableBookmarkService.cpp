/*
 * Keeps the bookmarked paths of each app in a store file and tells listeners when an app gains its
 * first entry or loses its entry. Changes follow one path: the input is checked, the store is
 * updated under the mutex, and the announcement is posted after the mutex is released. Both public
 * revocations share revokeStored() and differ in how they report a change that was stored but not
 * announced. Reads go through allBookmarks(), which takes the same mutex.
 */
#include "SimulatedRevocableBookmarkService.h"

#include "Platform/ActionLog.h"
#include "SimulatedNotificationCenter.h"
#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

namespace Simulated {

namespace {

// { bundle identifier: [ path, … ] }: every value a list of strings.
std::optional<QString> checkBookmarks(const QVariant& value)
{
    const QVariantMap all = value.toMap();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // Starts false for anything but a list, and one wrong element keeps it false: ["/a", 3]
        // goes true, true, false. An empty list passes.
        bool strings = it.value().typeId() == QMetaType::QVariantList;
        for (const QVariant& path : it.value().toList())
            strings = strings && path.typeId() == QMetaType::QString;
        if (!strings)
            return QStringLiteral("the bookmarks of %1 are not a list of paths").arg(Platform::SafeText::quoted(it.key()));
    }
    return std::nullopt;
}

} // namespace

SimulatedRevocableBookmarkService::SimulatedRevocableBookmarkService(
    const Machine& machine, std::shared_ptr<Platform::ActionLog> actions,
    std::shared_ptr<SimulatedNotificationCenter> distributedCenter)
    : m_store(machine.bookmarksFile(), StoreFile::Root::Dictionary, checkBookmarks)
    , m_actions(std::move(actions))
    , m_distributedCenter(std::move(distributedCenter))
{
}

bool SimulatedRevocableBookmarkService::revokeAllBookmarks(const QString& bundleIdentifier)
{
    QString error;
    bool unannounced = false;
    const bool stored = revokeStored(bundleIdentifier, &error, &unannounced);
    // A failed post is only logged here: the bookmarks are gone, so the result is still true.
    // revoke() returns false in that case.
    if (!stored || unannounced)
        qCWarning(lcSharedLog).noquote() << error;
    return stored;
}

bool SimulatedRevocableBookmarkService::revoke(const QString& bundleIdentifier, QString* error)
{
    bool unannounced = false;
    return revokeStored(bundleIdentifier, error, &unannounced) && !unannounced;
}

bool SimulatedRevocableBookmarkService::announce(QString* error)
{
    QString reason;
    // Without a center there is nobody to tell, which counts as announced.
    if (!m_distributedCenter || m_distributedCenter->post(kClientsChangedNotification, {}, 0, &reason))
        return true;
    if (error)
        *error = QStringLiteral("the change was stored, but %1 could not be posted: %2").arg(kClientsChangedNotification, reason);
    return false;
}

bool SimulatedRevocableBookmarkService::revokeStored(const QString& bundleIdentifier, QString* error, bool* unannounced)
{
    // Checked before the armed failure is looked at, so a bad identifier doesn't use that failure
    // up.
    if (!Platform::SafeText::isValidIdentifier(bundleIdentifier, u"bundle identifier", error))
        return false;
    QStringList revoked;
    bool wasClient = false;
    {
        // Held for the store update only. A listener that calls clients() while the post is
        // running would otherwise wait on this non-recursive mutex forever.
        QMutexLocker lock(&m_mutex);
        if (std::exchange(m_failNextRevocation, false)) {
            if (error)
                *error = QStringLiteral("the bookmark store refused the revocation");
            return false;
        }
        const bool changed = m_store.update(
            [&](QVariant& value, QString*) {
                QVariantMap all = value.toMap();
                // Asked before take() removes the entry. An app with an empty list is a client
                // too, so the paths revoked can't tell this.
                wasClient = all.contains(bundleIdentifier);
                revoked = all.take(bundleIdentifier).toStringList();
                value = all;
                return true;
            },
            error);
        if (!changed)
            return false;
    }
    // Recorded once the store has changed and before the post, so the log has the revocation even
    // when announcing fails. An app without bookmarks is recorded with "none".
    m_actions->record(QStringLiteral("revoke bookmarks of %1: %2")
                          .arg(bundleIdentifier, revoked.isEmpty() ? QStringLiteral("none") : revoked.join(u", ")));
    *unannounced = wasClient && !announce(error);
    return true;
}

bool SimulatedRevocableBookmarkService::addBookmark(const QString& bundleIdentifier, const QString& path, QString* error)
{
    using Platform::SafeText::isValidIdentifier;
    if (!isValidIdentifier(bundleIdentifier, u"bundle identifier", error) || !isValidIdentifier(path, u"path", error))
        return false;
    bool newClient = false;
    {
        QMutexLocker lock(&m_mutex);
        const bool stored = m_store.update(
            [&](QVariant& value, QString*) {
                QVariantMap all = value.toMap();
                // Must be read before the insert below, after which the app is always present.
                newClient = !all.contains(bundleIdentifier);
                QStringList paths = all.value(bundleIdentifier).toStringList();
                // A path already held is not added twice, and the call still succeeds.
                if (!paths.contains(path))
                    paths.append(path);
                all.insert(bundleIdentifier, paths);
                value = all;
                return true;
            },
            error);
        if (!stored)
            return false;
    }
    // With "/a" stored, adding "/b" announces nothing, as the app was a client already. False from
    // here means the path is stored but the post failed.
    return !newClient || announce(error);
}

std::optional<QVariantList> SimulatedRevocableBookmarkService::clients() const
{
    {
        // This scope ends before allBookmarks() is called, because that locks the same mutex
        // again.
        QMutexLocker lock(&m_mutex);
        if (std::exchange(m_failNextClientList, false))
            return std::nullopt;
    }
    const auto all = allBookmarks();  // the caller says it when there is no list
    if (!all)
        return std::nullopt;
    QVariantList clients;
    // The map is sorted by key, so clients are listed in order of bundle identifier.
    for (auto it = all->cbegin(); it != all->cend(); ++it)
        clients.append(QVariantMap{{kClientBundleIdentifierKey, it.key()}});
    return clients;
}

void SimulatedRevocableBookmarkService::failNextClientList()
{
    QMutexLocker lock(&m_mutex);
    m_failNextClientList = true;
}

std::optional<QMap<QString, QStringList>> SimulatedRevocableBookmarkService::allBookmarks(QString* error) const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> value = m_store.read(error);
    if (!value)
        return std::nullopt;
    QMap<QString, QStringList> all;
    const QVariantMap stored = value->toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        all.insert(it.key(), it.value().toStringList());
    return all;
}

QStringList SimulatedRevocableBookmarkService::bookmarks(const QString& bundleIdentifier) const
{
    // An unreadable store and an app without an entry both give an empty list; allBookmarks()
    // tells them apart.
    return allBookmarks().value_or(QMap<QString, QStringList>()).value(bundleIdentifier);
}

void SimulatedRevocableBookmarkService::failNextRevocation()
{
    QMutexLocker lock(&m_mutex);
    // A flag, not a count: arming it twice before a revocation still fails only one.
    m_failNextRevocation = true;
}

} // namespace Simulated
