/*
 * Locks the rows of apps whose accessibility consent a configuration profile manages, and refuses
 * to switch them. The managed state is read twice: rowFactsReader() gathers it for a whole list of
 * paths and markIfManaged() applies it to a row, while toggle() asks the profiles afresh before it
 * writes. Those reads use nothing of the object, so they can run on a worker. A switch that was
 * stored is announced through the distributed notification center.
 */
#include "KonsaServiceAccessibility.h"

#include "Platform/Bundle.h"
#include "Platform/ConfigurationProfiles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/Logging.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
//% "Accessibility"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ACCESSIBILITY");
//% "The apps switched on below may control this computer."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("ACCESSIBILITY_SUMMARY");
} // namespace

const QString KonsaServiceAccessibility::kAccessibilityAPINotification = QStringLiteral("com.orvane.accessibility.api");

KonsaServiceAccessibility::KonsaServiceAccessibility(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceAccessibility, QStringLiteral("ACCESSIBILITY"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.accessibility")),
                   /*promptToQuitRunningApps*/ false, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Accessibility")},
                   [this](ApplicationItem* item) { return markIfManaged(item); },
                   /*requiresAdmin*/ true, /*supportsAddDeleteAction*/ true,
                   /*usesSectionLayout*/ false, parent)
{
}

bool KonsaServiceAccessibility::isAppPathManaged(const QString& appPath, const QStringList& managedBundleIDs)
{
    if (appPath.isEmpty() || managedBundleIDs.isEmpty())
        return false;
    const std::optional<QVariantMap> bundle = Platform::workspace().bundleInfo(appPath);
    if (!bundle) {
        // Without a readable bundle the path itself is looked up among the identifiers: if the
        // list holds "/usr/bin/tool", that path is managed, while "/usr/bin/other" is logged and
        // counts as unmanaged.
        if (managedBundleIDs.contains(appPath))
            return true;
        qCCritical(lcSharedLog).noquote() << QStringLiteral("*** ERROR *** Unable to get bundleID for: ") + appPath;
        return false;
    }
    const QVariant identifier = bundle->value(Platform::Bundle::kIdentifierKey);
    // A bundle that opens but has no usable identifier is unmanaged; its path is not tried as
    // above.
    if (identifier.typeId() != QMetaType::QString || identifier.toString().isEmpty())
        return false;
    return managedBundleIDs.contains(identifier.toString());
}

bool KonsaServiceAccessibility::isManagedNow(const QString& appPath)
{
    const std::optional<QStringList> managed = Platform::configurationProfiles().managedAccessibilityBundleIdentifiers();
    return managed && isAppPathManaged(appPath, *managed);
}

// One profile query per list build; bundles are opened only while a profile names apps.
KonsaService::RowFactsReader KonsaServiceAccessibility::rowFactsReader() const
{
    return [](const QStringList& paths) {
        RowFacts managed;
        const std::optional<QStringList> ids = Platform::configurationProfiles().managedAccessibilityBundleIdentifiers();
        if (!ids || ids->isEmpty())
            return managed;
        for (const QString& path : paths) {
            // Only managed paths get an entry, so markIfManaged() relies on an absent one reading
            // as false.
            if (isAppPathManaged(path, *ids))
                managed.insert(path, true);
        }
        return managed;
    };
}

ApplicationItem* KonsaServiceAccessibility::markIfManaged(ApplicationItem* item) const
{
    if (!rowFact(item->path()).toBool())
        return item;
    item->setItemISManaged(true);
    item->setIsManaged(true);  // the profile notice and a locked switch
    item->setOnRemove({});
    return item;
}

void KonsaServiceAccessibility::toggle(const QString& konsaID, bool enabled, const QString& path, ToggleDone done)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle, so
    // the outcome reaches the caller only through done.
    toggleUnlessManaged(konsaID, enabled, path, std::move(done));
}

// The parameters are taken by value because the coroutine outlives the references toggle() was
// given.
QCoro::Task<> KonsaServiceAccessibility::toggleUnlessManaged(QString konsaID, bool enabled, QString path, ToggleDone done)
{
    QPointer<KonsaServiceAccessibility> self(this);
    // Asks again instead of using the row's fact, since a profile may have changed after the list
    // was built.
    QFuture<bool> checking = QtConcurrent::run([path] { return isManagedNow(path); });
    const bool managed = co_await checking;
    if (!self || managed) {
        // Refused: nothing written or announced; the switch shows the stored value again.
        if (done)
            done(false);
        co_return;
    }
    // The qualified call reaches the base's write; an unqualified one would come back to this
    // override and check forever.
    KonsaService::toggle(konsaID, enabled, path, [done](bool succeeded) {
        if (succeeded) {
            // After the commit, so that a listener that reads at once sees the change.
            QThreadPool::globalInstance()->start([center = Platform::services().distributedCenter] {
                // Posted from a pool thread, so done may run before the notification goes out.
                center->post(kAccessibilityAPINotification, {},
                             Platform::NotificationCenter::deliverImmediately | Platform::NotificationCenter::postToAllSessions);
            });
        }
        if (done)
            done(succeeded);
    });
}
