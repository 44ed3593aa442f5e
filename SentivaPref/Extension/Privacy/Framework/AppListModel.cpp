#include "AppListModel.h"

#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QHash>

AppListModel::AppListModel(QObject* parent) : QAbstractListModel(parent) {}

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    ApplicationItem* row = m_rows.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue<QObject*>(row);
    case PathRole:
        return row->path();
    case Qt::DisplayRole:
    case NameRole:
        return row->name();
    case SelectedRole:
        return m_selection.contains(row->path());
    default:
        return {};
    }
}

QHash<int, QByteArray> AppListModel::roleNames() const
{
    return {{ItemRole, "item"}, {PathRole, "path"}, {NameRole, "name"}, {SelectedRole, "selected"}};
}

ApplicationItem* AppListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int AppListModel::indexOf(const QString& path) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->path() == path)
            return int(i);
    }
    return -1;
}

void AppListModel::setRows(const QList<ApplicationItem*>& rows)
{
    const int countBefore = count();
    if (m_rows.isEmpty()) {
        insertInto(rows);
        return;
    }

    // Where each path goes in the new list (the first row of a path wins). Paths are looked at,
    // not copied: the rows hold them.
    QHash<QStringView, qsizetype> wanted;
    wanted.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!wanted.contains(rows.at(i)->path()))
            wanted.insert(rows.at(i)->path(), i);
    }

    // 1. Rows whose path is gone, and later duplicates of a path, leave, in runs from the end.
    QSet<QStringView> kept;
    QList<bool> keep(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString& path = m_rows.at(i)->path();
        keep[i] = wanted.contains(path) && !kept.contains(path);
        if (keep[i])
            kept.insert(path);
    }
    for (qsizetype end = m_rows.size() - 1; end >= 0;) {
        if (keep.at(end)) {
            --end;
            continue;
        }
        qsizetype first = end;
        while (first > 0 && !keep.at(first - 1))
            --first;
        beginRemoveRows({}, int(first), int(end));
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }

    // 2. Walk the new list (first row of each path): a row already shown moves into place or
    // stays, a run of new paths is inserted at once. Rows from position i on are the survivors
    // not yet placed, in their old order.
    QList<ApplicationItem*> unique;
    unique.reserve(wanted.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (wanted.value(rows.at(i)->path()) == i)
            unique.append(rows.at(i));
    }
    for (qsizetype i = 0; i < unique.size();) {
        ApplicationItem* row = unique.at(i);
        const QString& path = row->path();
        if (!kept.contains(path)) {
            qsizetype last = i;
            while (last + 1 < unique.size() && !kept.contains(unique.at(last + 1)->path()))
                ++last;
            beginInsertRows({}, int(i), int(last));
            m_rows.insert(i, last - i + 1, nullptr);
            for (qsizetype k = i; k <= last; ++k)
                m_rows[k] = unique.at(k);
            endInsertRows();
            i = last + 1;
            continue;
        }
        if (m_rows.at(i)->path() != path) {
            qsizetype from = i + 1;
            while (m_rows.at(from)->path() != path)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_rows.move(from, i);
            endMoveRows();
        }
        if (m_rows.at(i) != row) {
            m_rows[i] = row;
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at);
        }
        ++i;
    }

    if (count() != countBefore)
        emit countChanged();
}

void AppListModel::insertInto(const QList<ApplicationItem*>& rows)
{
    // Into an empty list: the first row of each path, all at once.
    QList<ApplicationItem*> unique;
    unique.reserve(rows.size());
    QSet<QStringView> paths;
    paths.reserve(rows.size());
    for (ApplicationItem* row : rows) {
        const qsizetype before = paths.size();
        paths.insert(row->path());
        if (paths.size() != before)
            unique.append(row);
    }
    if (unique.isEmpty())
        return;
    beginInsertRows({}, 0, int(unique.size() - 1));
    m_rows = std::move(unique);
    endInsertRows();
    emit countChanged();
}

void AppListModel::setSelection(const QSet<QString>& paths)
{
    if (paths == m_selection)
        return;
    const QSet<QString> before = std::exchange(m_selection, paths);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString& path = m_rows.at(i)->path();
        if (before.contains(path) != m_selection.contains(path)) {
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at, {SelectedRole});
        }
    }
}
