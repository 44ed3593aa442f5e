/*
 * Holds one node of the consent tree, which owns its application item, its entry and its children
 * through QObject parentage. Changes to the child list are announced by childrenChanged, and
 * pruned rows stay alive for a moment after leaving the list. Removing a whole subtree first
 * copies what is to be forgotten out of the rows, then works through the copies on the shared
 * write queue.
 */
#include "RowDescription.h"

#include "KonsaServiceEntry.h"
#include "Support/AlertManager.h"
#include "Platform/Platform.h"
#include "Platform/RevocableBookmarkService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/KonsaWrites.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>

RowDescription::RowDescription(ApplicationItem* application, KonsaServiceEntry* service,
                               std::optional<QList<RowDescription*>> children, QObject* parent)
    : QObject(parent)
    , m_application(application)
    , m_service(service)
    , m_children(std::move(children))
{
    // Ownership passes to this row whatever parent the objects had before, so they are destroyed
    // with it.
    if (m_application)
        m_application->setParent(this);
    if (m_service)
        m_service->setParent(this);
    if (m_children) {
        for (RowDescription* child : *m_children)
            child->setParent(this);
    }
}

void RowDescription::appendChild(RowDescription* child)
{
    child->setParent(this);
    // A row built without a child list gets one with its first child.
    if (!m_children)
        m_children.emplace();
    m_children->append(child);
    emit childrenChanged();
}

void RowDescription::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

QString RowDescription::id() const
{
    // The id is built from content and not from the object, so a rebuilt tree yields the same ids
    // and a selection stored by id still finds its row.
    if (m_application)
        return m_application->path();
    if (m_service) {
        // A domain's row is named by the domain, not by its display name, which two domains may share.
        const std::optional<KonsaRecord>& record = m_service->konsaRecord();
        const QString& last = record && record->indirectObjectIdentityFileProviderIdentifier
                                      && KonsaServiceEntry::isFileProviderDomainService(m_service->konsaService())
                                  ? *record->indirectObjectIdentityFileProviderIdentifier
                                  : m_service->name();
        return m_service->applicationPath() + u'-' + m_service->konsaService() + u'-' + last;
    }
    // All such rows share this id, so it cannot tell them apart.
    return QStringLiteral("???");
}

// Takes matching rows out of the list at once but deletes them later. Children without an entry
// are kept, as the predicate has nothing to judge.
template <typename Predicate>
void RowDescription::removeChildrenIf(Predicate drop)
{
    if (!m_children)
        return;
    // Dropped rows keep this row as their parent, so they may be destroyed with it or by others
    // before the timer fires; the guarded pointers then read as null.
    QList<QPointer<RowDescription>> dropped;
    for (auto it = m_children->begin(); it != m_children->end();) {
        if ((*it)->m_service && drop(*(*it)->m_service)) {
            dropped.append(*it);
            it = m_children->erase(it);
        } else {
            ++it;
        }
    }
    if (dropped.isEmpty())
        return;
    // Sent once, after the list is complete, so a listener never sees it half pruned.
    emit childrenChanged();
    // Views let go of the dropped rows' delegates when they next lay themselves out.
    QTimer::singleShot(std::chrono::seconds(1), this, [dropped] {
        for (const QPointer<RowDescription>& row : dropped) {
            if (row)
                row->deleteLater();
        }
    });
}

void RowDescription::removeFileProviderChildren()
{
    removeChildrenIf([](const KonsaServiceEntry& entry) {
        return KonsaServiceEntry::isFileProviderDomainService(entry.konsaService());
    });
}

void RowDescription::removeBookmarkChildren()
{
    removeChildrenIf([](const KonsaServiceEntry& entry) { return entry.isBookmark(); });
}

QCoro::Task<> RowDescription::removeRecursively()
{
    // What to forget, depth first, gathered before anything runs so the rows may go meanwhile.
    struct Removal {
        bool bookmark;
        QString konsaService;
        QString applicationPath;
        KonsaWrites::ShownRecords shown;
    };
    QList<Removal> removals;
    // A std::function, because the lambda has to call itself. Children come before their parent:
    // an app row with consents B and C yields B, C, then its own entry if it has one.
    std::function<void(const RowDescription&)> gather = [&](const RowDescription& row) {
        if (row.m_children) {
            for (const RowDescription* child : *row.m_children)
                gather(*child);
        }
        if (const KonsaServiceEntry* entry = row.m_service) {
            // The records include those merged into the entry's record, not just its own.
            removals.append({entry->isBookmark(), entry->konsaService(), entry->applicationPath(),
                             entry->konsaRecord() ? entry->konsaRecord()->authorizations() : KonsaWrites::ShownRecords()});
        }
    };
    gather(*this);
    if (removals.isEmpty())
        co_return;

    // The task captures copies and no row, so the tree can be rebuilt while it runs. One consent
    // that cannot be forgotten queues an alert, and the loop goes on with the next.
    QFuture<void> removing = KonsaWrites::queue().run([removals] {
        for (const Removal& removal : removals) {
            if (removal.bookmark)
                Platform::bookmarks().revokeAllBookmarks(removal.konsaService);
            else if (!KonsaWrites::forgetApplication(removal.konsaService, removal.applicationPath, removal.shown))
                AlertManager::shared().enqueue(KonsaWrites::removalFailedAlert(removal.applicationPath));
        }
    });
    // No member is used after this point, so the row itself may be gone when the coroutine
    // resumes.
    co_await removing;
}
