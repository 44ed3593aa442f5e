/*
 * Builds the two-level Automation list from consent records: a header row for each controlling
 * app, with a switch row below it for each app it may control. A change of this service's records
 * starts a coroutine that filters them, looks up app locations and names on a worker thread, then
 * builds and publishes the rows back in the service. A generation counter, raised by every build,
 * lets a build that resumes late see that a newer one has replaced it.
 */
#include "KonsaServiceAutomation.h"

#include "Support/FSUtil.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceEntry.h"
#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Support/LocalizedStandardCompare.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "PaneEngine.h"
#include "Platform/AppLaunchService.h"
#include "Platform/Platform.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {
//% "Automation"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("AUTOMATION");
//% "The apps switched on below may control other apps. An app that controls another can open its documents and data and act in your name."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("AUTOMATION_SUMMARY");
//% "No app has asked to control other apps yet."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("AUTOMATION_EMPTY_APP_LIST");
//% "“%1” can control other apps after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("AUTOMATION_QUIT_ALLOW_TITLE");
//% "“%1” can keep controlling other apps until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("AUTOMATION_QUIT_REVOKE_TITLE");

// What the tree needs from outside the GUI thread: where each controlled app is, and the names
// of the apps.
struct Resolved {
    // A bundle identifier missing here means the app was not found, and the records that target it
    // get no row.
    QHash<QString, QString> controlledPath;  // bundle identifier -> path, for those found
    QHash<QString, QString> displayName;     // path -> display name
};

} // namespace

KonsaServiceAutomation::KonsaServiceAutomation(QObject* parent)
    : KonsaServiceWithHierarchy(KonsaServiceID::kKonsaServiceOrvaneEvents, QStringLiteral("AUTOMATION"),
                                IconSource::utType(QStringLiteral("com.orvane.graphic-icon.automation")),
                                /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false,
                                QStringList{QStringLiteral("Privacy_Automation")}, /*augmentAppItem*/ {},
                                /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                                /*usesSectionLayout*/ false, parent)
{
}

// Compares only this service's own records, so changes to other services cause no rebuild. When
// the current map has no entry for this service, the rows stay as they are.
void KonsaServiceAutomation::loadAppListIfNeeded(const RecordMap& previous, const RecordMap& current)
{
    const auto now = current.constFind(konsaID());
    if (now == current.cend())
        return;
    const auto before = previous.constFind(konsaID());
    if (before != previous.cend() && *before == *now)
        return;
    buildContent(*now);
}

// Filters on the calling thread, resolves on a worker, then makes the rows after the co_await. The
// rows are QObjects of the list, so the worker returns plain strings only.
QCoro::Task<> KonsaServiceAutomation::buildContent(QList<KonsaRecord> records)
{
    // Raised before any exit, the empty one included. If build 1 is waiting when build 2 starts,
    // the counter is 2; build 1 resumes holding 1 and gives up, so it cannot replace the newer
    // rows.
    const quint64 generation = ++m_buildGeneration;
    QPointer<KonsaServiceAutomation> self(this);
    // Kept in the coroutine frame, so it lasts across the co_await until the build ends, whichever
    // exit it takes.
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("app list of ") + name());

    QList<KonsaRecord> usable;
    QSet<QString> controlled;
    QSet<QString> controlling;
    for (const KonsaRecord& record : std::as_const(records)) {
        // The identifier serves below as a file path, for the display name and as the key of the
        // parent row, so other identifier types cannot be used.
        if (record.identifierType != KonsaIdentifierType::path)
            continue;
        if (!record.indirectObjectIdentityBundleIdentifier) {
            qCWarning(lcSharedLog).noquote() << "Missing required info! (IndirectObjectIdentityBundleID = nil)";
            continue;
        }
        usable.append(record);
        // Sets, because one app may occur in many records: each app is then looked up once.
        controlled.insert(*record.indirectObjectIdentityBundleIdentifier);
        controlling.insert(record.identifier);
    }

    if (usable.isEmpty()) {
        publishContent({});  // nothing to look up
        co_return;
    }
    // Captures copies of the sets and not the service, which may be destroyed while the worker
    // runs.
    QFuture<Resolved> resolving = QtConcurrent::run([controlled, controlling] {
        Resolved resolved;
        for (const QString& bundleID : controlled) {
            const std::optional<QStringList> urls = Platform::appLaunch().applicationURLs(bundleID);
            if (!urls || urls->isEmpty())
                continue;
            // Only the first location counts, and it must be a local file, as the row needs a
            // path.
            const QUrl url(urls->first());
            if (!url.isValid() || !url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            resolved.controlledPath.insert(bundleID, path);
            // Two bundle identifiers may lead to the same path, and a controlling app may also be
            // a controlled one; the name is read once per path.
            if (!resolved.displayName.contains(path))
                resolved.displayName.insert(path, FSUtil::displayName(path));
        }
        for (const QString& path : controlling) {
            if (!resolved.displayName.contains(path))
                resolved.displayName.insert(path, FSUtil::displayName(path));
        }
        return resolved;
    });
    const Resolved resolved = co_await resolving;
    // The pointer is tested first, since the counter is a member and can be read only while the
    // service exists.
    if (!self || generation != m_buildGeneration)
        co_return;  // gone, or newer records are being built

    QList<RowDescription*> rows;
    QHash<QString, RowDescription*> parentByPath;
    // Groups by controlling app. Records A to X, B to Y and A to Z give A with X and Z, and B with
    // Y; if Y was not found, B gets no row, because a parent is made only together with its first
    // child.
    for (const KonsaRecord& record : std::as_const(usable)) {
        const auto path = resolved.controlledPath.constFind(*record.indirectObjectIdentityBundleIdentifier);
        if (path == resolved.controlledPath.cend())
            continue;
        // Any access other than none shows as switched on. The entry carries the controlled app's
        // path and the record itself.
        auto* entry = new KonsaServiceEntry(record.access != KonsaAccess::none, resolved.displayName.value(*path),
                                            konsaID(), /*isLocked*/ false, /*isBookmark*/ false, *path, record);
        auto* child = new RowDescription(nullptr, entry, std::nullopt);
        if (RowDescription* parent = parentByPath.value(record.identifier)) {
            parent->appendChild(child);
            continue;
        }
        ApplicationItem::RowValues values;  // a header: not enabled, no control of its own
        auto* app = new ApplicationItem(record.identifier, resolved.displayName.value(record.identifier),
                                        /*isLocked*/ false, /*isHeader*/ true, values);
        app->setIsManaged(record.managed);
        auto* parent = new RowDescription(app, nullptr, QList<RowDescription*>{child});
        parentByPath.insert(record.identifier, parent);
        rows.append(parent);
    }
    // Every top row was made with an application, so the comparison can read its name. Apps with
    // equal names keep the order of their records, and children are not sorted.
    std::stable_sort(rows.begin(), rows.end(), [](const RowDescription* a, const RowDescription* b) {
        return localizedStandardCompare(a->application()->name(), b->application()->name()) < 0;
    });
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](RowDescription* row) {
                                  const bool keep = !row->application() || (row->children() && !row->children()->isEmpty());
                                  if (!keep)
                                      row->deleteLater();
                                  return !keep;
                              }),
               rows.end());
    publishContent(rows);
}

ServiceContentView KonsaServiceAutomation::contentView()
{
    // Requested before the view is returned, so that opening the page is enough to get the list.
    loadAppListIfNotLoaded();
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/ConsentPanes/KonsaServiceAutomationView.qml")), this};
}
