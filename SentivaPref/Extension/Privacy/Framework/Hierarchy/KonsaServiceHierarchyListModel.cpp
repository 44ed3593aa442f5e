/*
 * Flattens a two-level tree of rows into a list for QML and turns each change of the tree into
 * single row operations. Changes of the service's content and the opening of a top row run a sync
 * directly, while changed child lists queue one. A sync builds the wanted list with flatten and
 * edits the shown rows until they match it. Rows are matched by key and not by pointer, so a tree
 * rebuilt from new objects keeps its place. The selection is held as a row id apart from the rows,
 * and so outlives them.
 */
#include "KonsaServiceHierarchyListModel.h"

#include "KonsaServiceEntry.h"
#include "Privacy/Framework/KonsaServiceWithHierarchy.h"
#include "RowDescription.h"

#include <QHash>
#include <QSet>

KonsaServiceHierarchyListModel::KonsaServiceHierarchyListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int KonsaServiceHierarchyListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no rows under it; nesting is told through DepthRole
    // alone.
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool KonsaServiceHierarchyListModel::isSelectable(const RowDescription& row)
{
    // A consent forced by a profile cannot be selected.
    return !(row.service() && row.service()->isManaged());
}

QVariant KonsaServiceHierarchyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Shown& shown = m_rows.at(index.row());
    // The list does not own its rows. One destroyed before the next sync reads as null here and
    // yields empty data.
    RowDescription* row = shown.row.data();
    if (!row)
        return {};
    switch (role) {
    case RowRole:
        return QVariant::fromValue(row);
    case DepthRole:
        return shown.depth;
    case RowIdRole:
        return row->id();
    case ExpandedRole:
        return row->expanded();
    case HasChildrenRole:
        return row->children().has_value() && !row->children()->isEmpty();
    case SelectableRole:
        return isSelectable(*row);
    case SelectedRole:
        // An empty selection means none, so a row whose own id is empty must not show as selected.
        return !m_selection.isEmpty() && row->id() == m_selection;
    case OwnerRole:
        return QVariant::fromValue(shown.owner.data());
    default:
        return {};
    }
}

QHash<int, QByteArray> KonsaServiceHierarchyListModel::roleNames() const
{
    return {{RowRole, "row"},           {DepthRole, "depth"},           {RowIdRole, "rowId"},
            {ExpandedRole, "expanded"}, {HasChildrenRole, "hasChildren"}, {SelectableRole, "selectable"},
            {SelectedRole, "selected"}, {OwnerRole, "owner"}};
}

void KonsaServiceHierarchyListModel::setService(KonsaServiceWithHierarchy* service)
{
    if (m_service == service)
        return;
    // Without this, content changes of the previous service would keep triggering syncs here.
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &KonsaServiceWithHierarchy::contentChanged, this, &KonsaServiceHierarchyListModel::sync);
    emit serviceChanged();
    sync();
}

void KonsaServiceHierarchyListModel::watch(RowDescription* row)
{
    // Each sync watches all top rows again, so the connections must be unique or one change would
    // run sync several times. Qt can only check this for member functions, not for lambdas.
    connect(row, &RowDescription::expandedChanged, this, &KonsaServiceHierarchyListModel::sync, Qt::UniqueConnection);
    connect(row, &RowDescription::childrenChanged, this, &KonsaServiceHierarchyListModel::scheduleSync, Qt::UniqueConnection);
}

void KonsaServiceHierarchyListModel::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    // Passing the model as context drops the queued call if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_syncQueued)  // else a sync ran meanwhile
                sync();
        },
        Qt::QueuedConnection);
}

QList<KonsaServiceHierarchyListModel::Shown> KonsaServiceHierarchyListModel::flatten() const
{
    QList<Shown> rows;
    if (!m_service)
        return rows;
    // Keys are row ids made unique by their occurrence; a child's key includes its parent's.
    QHash<QString, int> seen;
    // The first "/A" becomes "/A#0" and a second one "/A#1". A child "c" of the first becomes
    // "/A#0/c#0", so equal ids under different apps stay apart.
    auto unique = [&seen](const QString& key) { return key + u'#' + QString::number(seen[key]++); };
    for (RowDescription* top : m_service->content()) {
        const QString topKey = unique(top->id());
        rows.append({top, 0, topKey});
        if (!top->expanded() || !top->children())
            continue;
        // Only this one level is shown; children of a child row are not visited.
        for (RowDescription* child : *top->children())
            rows.append({child, 1, unique(topKey + u'/' + child->id()), top});
    }
    return rows;
}

void KonsaServiceHierarchyListModel::sync()
{
    // Cleared first, so that a sync still waiting in the event loop finds nothing left to do.
    m_syncQueued = false;
    if (m_service) {
        for (RowDescription* top : m_service->content())
            watch(top);
    }
    const QList<Shown> next = flatten();
    const int countBefore = count();
    // Rows with equal keys can still be different objects after the tree was rebuilt; the view
    // must then be told to read the row again.
    const auto differs = [](const Shown& a, const Shown& b) {
        return a.row != b.row || a.depth != b.depth || a.owner != b.owner;
    };

    QSet<QString> nextKeys;
    for (const Shown& shown : next)
        nextKeys.insert(shown.key);
    QSet<QString> shownKeys;
    for (const Shown& shown : std::as_const(m_rows))
        shownKeys.insert(shown.key);

    int i = 0;
    // Before each pass the first i rows already match the wanted ones. With A, B, C shown and C,
    // A, D wanted, C moves to the front, A matches, B is removed and D is inserted.
    for (const Shown& want : next) {
        // Rows no longer in the tree go first.
        while (i < m_rows.size() && !nextKeys.contains(m_rows.at(i).key)) {
            beginRemoveRows({}, i, i);
            // The set must follow every insert and removal, since it decides below between
            // inserting a row and searching for it.
            shownKeys.remove(m_rows.at(i).key);
            m_rows.removeAt(i);
            endRemoveRows();
        }
        if (i < m_rows.size() && m_rows.at(i).key == want.key) {
            if (differs(m_rows.at(i), want)) {
                m_rows[i] = want;
                emit dataChanged(index(i), index(i));
            }
        } else if (!shownKeys.contains(want.key)) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, want);
            shownKeys.insert(want.key);
            endInsertRows();
        } else {
            // Shown further down: move it up here.
            int from = i + 1;
            // The search needs no bounds check: the key is in shownKeys, keys are unique and the
            // rows before i hold other keys, so it must stand further down.
            while (m_rows.at(from).key != want.key)
                ++from;
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
            if (differs(m_rows.at(i), want)) {
                m_rows[i] = want;
                emit dataChanged(index(i), index(i));
            }
        }
        ++i;
    }
    // Every wanted row now stands before i, so whatever follows is stale and goes in one step.
    if (i < m_rows.size()) {
        beginRemoveRows({}, i, int(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + i, m_rows.end());
        endRemoveRows();
    }
    // The open state of an app row shows in its disclosure indicator.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ExpandedRole, HasChildrenRole});
    if (count() != countBefore)
        emit countChanged();
    // The answer comes from the service and may change with its content even when no row did.
    emit removeDisabledChanged();
}

RowDescription* KonsaServiceHierarchyListModel::rowAt(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).row.data() : nullptr;
}

void KonsaServiceHierarchyListModel::setSelection(const QString& id)
{
    if (m_selection == id)
        return;
    // The new id is stored before any signal, so views reading SelectedRole in response get the
    // new answer. Several rows can share an id, hence the walk through all of them.
    const QString before = std::exchange(m_selection, id);
    for (int i = 0; i < m_rows.size(); ++i) {
        const RowDescription* row = m_rows.at(i).row.data();
        if (row && (row->id() == before || row->id() == id))
            emit dataChanged(index(i), index(i), {SelectedRole});
    }
    emit selectionChanged();
    emit removeDisabledChanged();
}

void KonsaServiceHierarchyListModel::select(int index)
{
    const RowDescription* row = rowAt(index);
    // The check for managed consents is made here; setSelection takes any id as given.
    if (row && isSelectable(*row))
        setSelection(row->id());
}

void KonsaServiceHierarchyListModel::toggleExpanded(int index)
{
    RowDescription* row = rowAt(index);
    // Rows without an application ignore the call. For the others, expandedChanged runs sync
    // directly, so the child rows are inserted or removed before this returns.
    if (row && row->application())
        row->setExpanded(!row->expanded());
}

bool KonsaServiceHierarchyListModel::removeDisabled() const
{
    if (!m_service)
        return true;
    // The service takes "nothing selected" as nullopt, not as an empty id.
    return m_service->isRemoveDisabled(m_selection.isEmpty() ? std::nullopt : std::optional<QString>(m_selection));
}

void KonsaServiceHierarchyListModel::removeSelected()
{
    // Checked again because QML can invoke this whatever state the button shows.
    if (m_service && !removeDisabled())
        m_service->removeRow(m_selection.isEmpty() ? std::nullopt : std::optional<QString>(m_selection));
}

KonsaServiceWithHierarchy* KonsaServiceHierarchyListModel::service() const
{
    return m_service.data();
}
