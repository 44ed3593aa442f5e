/*
 * Backs one row with one or more bundles: it reads as on when at least one of them is authorized,
 * and a change is written to all of them. Looking bundles up is apart from making the row, so the
 * first can run on a worker and the second on the parent's thread. A change goes from the row's
 * action to write(), which asks for authorization, and on to applyWrite(), which stores it,
 * re-reads after a refusal, renews the recent-use mark and calls the completion. The static
 * readers touch no row, so one row and a whole list can share them.
 */
#include "SystemService.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Support/SerialQueue.h"
#include "Support/Localization.h"
#include "Support/Logging.h"

#include "Platform/Clock.h"
#include "Platform/LocationService.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// 24 hours: 24 * 60 * 60 * 1000.
constexpr qint64 kRecentMilliseconds = 86'400'000;

QString rowName(const SystemService::Resolved& resolved)
{
    if (resolved.nameKey)
        return localized(*resolved.nameKey);
    // Needs at least one bundle, which make() checks before it asks for the name. A display name
    // that is missing or not a string gives an empty name.
    const QVariant displayName = resolved.bundles.first().info.value(Platform::Bundle::kDisplayNameKey);
    return displayName.typeId() == QMetaType::QString ? displayName.toString() : QString();
}

PrivacyItem::RowValues rowValues(const SystemService::Resolved& resolved)
{
    PrivacyItem::RowValues values;
    if (resolved.significantLocations) {
        //% "Details…"
        values.detailsButtonTitle = qtTrId("DETAILS…");
        values.detailsButtonAlwaysEnabled = true;
    }
    return values;
}

} // namespace

// Paths without a bundle are skipped, and one bundle is enough: of two paths with one installed,
// the row gets that one.
std::optional<SystemService::Resolved> SystemService::resolve(const std::optional<QString>& nameKey,
                                                              const QStringList& paths,
                                                              const QString& significantLocationsPath)
{
    Resolved resolved;
    resolved.nameKey = nameKey;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        if (std::optional<Platform::Bundle> bundle = Platform::workspace().bundle(path))
            resolved.bundles.append(std::move(*bundle));
    }
    if (resolved.bundles.isEmpty())
        return std::nullopt;
    // Compares the first path as listed, not the first bundle found, so the mark does not depend
    // on which of the row's bundles exist.
    resolved.significantLocations =
        !paths.isEmpty() && !significantLocationsPath.isEmpty() && paths.first() == significantLocationsPath;
    return resolved;
}

// Anything resolve() returns has a bundle, so null comes only from a Resolved filled in some other
// way.
SystemService* SystemService::make(const Resolved& resolved, QObject* parent)
{
    if (resolved.bundles.isEmpty())
        return nullptr;
    return new SystemService(rowName(resolved), resolved, parent);
}

SystemService::SystemService(const QString& name, const Resolved& resolved, QObject* parent)
    : PrivacyItem(name, QUrl(), rowValues(resolved), parent)
    , m_bundles(resolved.bundles)
    , m_significantLocations(resolved.significantLocations)
{
    setOnAction([this](bool enabled, Completion completion) { write(enabled, std::move(completion)); });
}

QStringList SystemService::bundlePaths() const
{
    QStringList paths;
    for (const Platform::Bundle& bundle : m_bundles)
        paths.append(bundle.path);
    return paths;
}

bool SystemService::hasBundle(const QString& path) const
{
    return std::any_of(m_bundles.begin(), m_bundles.end(), [&](const Platform::Bundle& b) { return b.path == path; });
}

void SystemService::storeEnabled(bool enabled)
{
    set_enabled(enabled);  // the stored value: no write follows
}

// ---- reading -----------------------------------------------------------------------------------

bool SystemService::readAuthorized(const QList<Platform::Bundle>& bundles)
{
    // Stops at the first authorized bundle: off and on together read as on. An empty list reads as
    // off.
    auto& location = Platform::location();
    return std::any_of(bundles.begin(), bundles.end(), [&](const Platform::Bundle& bundle) {
        return location.authorizationStatusForBundlePath(bundle.path) == Platform::LocationService::kStatusAuthorized;
    });
}

QCoro::Task<> SystemService::refreshEnabled()
{
    QPointer<SystemService> self(this);
    QFuture<bool> reading = QtConcurrent::run(&SystemService::readAuthorized, m_bundles);
    const bool authorized = co_await reading;
    // Tested after the wait, because a change begun during the reading must not be overwritten by
    // the older value.
    if (self && !processing())
        storeEnabled(authorized);
}

bool SystemService::isRecent(const std::optional<QDateTime>& lastUse, const QDateTime& now)
{
    // A use 23 hours ago gives 82,800,000 ms and is recent; one exactly 24 hours ago is not. A
    // date later than now gives a negative number and counts as recent.
    return lastUse && lastUse->msecsTo(now) < kRecentMilliseconds;
}

// A path stored in the client's entry comes first; otherwise it is what follows the prefix in the
// key. A client with neither cannot be matched to a row.
std::optional<QString> SystemService::clientPath(const QString& key, const QVariant& info)
{
    const QVariant bundlePath = info.toMap().value(Platform::LocationService::kBundlePathKey);
    if (bundlePath.typeId() == QMetaType::QString)
        return bundlePath.toString();
    const QString& prefix = Platform::LocationService::kBundleClientKeyPrefix;
    if (key.startsWith(prefix))
        return key.mid(prefix.size());
    return std::nullopt;
}

// The result has one value for each entry of rowPaths, in the same order. A client counts for the
// first row that lists its path.
QList<bool> SystemService::recentRows(const QVariantMap& clients, const QList<QStringList>& rowPaths,
                                      const QDateTime& now)
{
    QList<bool> recent(rowPaths.size(), false);
    auto& location = Platform::location();
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const std::optional<QString> path = clientPath(it.key(), it.value());
        if (!path)
            continue;
        const auto row = std::find_if(rowPaths.begin(), rowPaths.end(),
                                      [&](const QStringList& paths) { return paths.contains(*path); });
        // A mark once set stays. With clients used 30 and 2 hours ago, the row becomes recent
        // whichever comes first in the map.
        if (row == rowPaths.end() || recent[row - rowPaths.begin()])
            continue;
        recent[row - rowPaths.begin()] = isRecent(location.lastUseDate(it.value().toMap()), now);
    }
    return recent;
}

QCoro::Task<> SystemService::updateRecentlyAccessed()
{
    QPointer<SystemService> self(this);
    const QStringList paths = bundlePaths();
    QFuture<bool> marking = QtConcurrent::run([paths] {
        const std::optional<QVariantMap> clients = Platform::location().clients();
        // The row goes in as a list of one, so the result has exactly one value and first() is
        // valid.
        return clients && recentRows(*clients, {paths}, Platform::clock().now()).first();
    });
    const bool recent = co_await marking;
    if (self)
        setRecentlyAccessed(recent && enabled());
}

// ---- writing -----------------------------------------------------------------------------------

void SystemService::write(bool enabled, Completion completion)
{
    QPointer<SystemService> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, enabled, completion](std::shared_ptr<Platform::Authorization> authorization,
                                    std::optional<Platform::Error> error, QWindow*) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, enabled, completion, authorized = authorization && !error] {
                    if (!self) {
                        // The completion is called on every way out, even with the row gone, so
                        // that whoever started the change learns it is over.
                        completion();
                        return;
                    }
                    // Only a switch that still shows the refused value is turned back; one that
                    // has taken another value since is left alone.
                    if (!authorized) {
                        // The switch goes back to what is stored.
                        if (self->_enabled() == enabled)
                            self->storeEnabled(!enabled);
                        completion();
                        return;
                    }
                    self->applyWrite(enabled, completion);
                },
                Qt::QueuedConnection);
        });
}

QCoro::Task<> SystemService::applyWrite(bool enabled, Completion completion)
{
    QPointer<SystemService> self(this);
    const QList<Platform::Bundle> bundles = m_bundles;
    // Every bundle, in order; the authorization only gates the writes.
    QFuture<qsizetype> writing = SerialQueue::of<SystemService>().run([bundles, enabled] {
        auto& location = Platform::location();
        // Counts instead of stopping at a failure, so one refused bundle does not keep the rest
        // from being written.
        return std::count_if(bundles.begin(), bundles.end(), [&](const Platform::Bundle& bundle) {
            const bool ok = location.setAuthorizationForBundle(enabled, bundle);
            if (!ok)
                qCWarning(lcSharedLog).noquote() << "The location service did not change the authorization of"
                                                 << bundle.path;
            return ok;
        });
    });
    const qsizetype taken = co_await writing;
    if (!self) {
        completion();
        co_return;
    }
    // One bundle taken is already a change that the sheet's Done has to announce. With 2 of 3
    // taken, the row counts as changed and is also re-read below.
    if (taken > 0)
        m_didChange = true;
    if (taken < bundles.size()) {
        // Show what the location service holds now.
        QFuture<bool> reading = QtConcurrent::run(&SystemService::readAuthorized, bundles);
        const bool authorized = co_await reading;
        if (!self) {
            completion();
            co_return;
        }
        storeEnabled(authorized);
    }
    // Asks the row and not the requested value, as the re-read may have reversed it: turning off
    // two bundles with one refused leaves the row on.
    if (_enabled()) {
        QCoro::Task<> marking = updateRecentlyAccessed();
        co_await marking;
    } else {
        setRecentlyAccessed(false);
    }
    // Comes last, so the change is not reported as over before the switch and the mark are
    // settled.
    completion();
}

// Depends on the order of the paths: the same bundles listed in another order generally hash
// differently.
size_t qHash(const SystemService& service, size_t seed)
{
    const QStringList paths = service.bundlePaths();
    return qHashRange(paths.begin(), paths.end(), seed);
}
