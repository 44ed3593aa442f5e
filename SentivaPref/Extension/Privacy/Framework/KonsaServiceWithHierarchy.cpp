/*
 * Swaps one tree of rows for another while views may still be drawing the old one.
 * publishContent() carries the open state over by application path, announces the new rows, and
 * deletes the dropped ones a little later.
 */
#include "KonsaServiceWithHierarchy.h"

#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>

bool KonsaServiceWithHierarchy::isRemoveDisabled(const std::optional<QString>&) const
{
    return false;
}

void KonsaServiceWithHierarchy::removeRow(const std::optional<QString>&) {}

void KonsaServiceWithHierarchy::publishContent(const QList<RowDescription*>& rows)
{
    QStringList open;
    for (const RowDescription* row : std::as_const(m_content)) {
        if (row->application() && row->expanded())
            open.append(row->application()->path());
    }
    for (RowDescription* row : rows) {
        // removeOne() uses the path up: with one open row for an app and two new rows for it, only
        // the first is opened here.
        if (row->application() && open.removeOne(row->application()->path()))
            row->setExpanded(true);
        row->setParent(this);
    }

    const QList<RowDescription*> old = std::exchange(m_content, rows);
    emit contentChanged();
    setDidLoad(true);
    setAppListIsReady(true);

    // Rows that left the tree go once the views have let go of their delegates.
    const QSet<RowDescription*> kept(rows.cbegin(), rows.cend());
    QList<QPointer<RowDescription>> gone;
    for (RowDescription* row : old) {
        if (!kept.contains(row))
            gone.append(row);
    }
    if (gone.isEmpty())
        return;
    // Until then the service still owns these rows as their parent; QPointer skips any that were
    // deleted meanwhile.
    QTimer::singleShot(std::chrono::seconds(1), this, [gone] {
        for (const QPointer<RowDescription>& row : gone) {
            if (row)
                row->deleteLater();
        }
    });
}
