/*
 * Feeds a view from a list of row pointers. setRows takes the whole list, compares it with the
 * held one and announces an insertion or a reset to the view. data then hands out a row's object
 * or its name by role.
 */
#include "SystemServiceListModel.h"

#include "SystemService.h"

SystemServiceListModel::SystemServiceListModel(QObject* parent) : QAbstractListModel(parent) {}

int SystemServiceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SystemServiceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    SystemService* row = m_rows.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue<QObject*>(row);
    case NameRole:
        return row->name();
    default:
        return {};
    }
}

QHash<int, QByteArray> SystemServiceListModel::roleNames() const
{
    return {{ItemRole, "item"}, {NameRole, "name"}};
}

void SystemServiceListModel::setRows(const QList<SystemService*>& rows)
{
    // The size test comes first because std::equal walks the full length of the held list. Going
    // from [A, B] to [A, B, C] inserts row 2 only; going to [B, A] or [A] resets the view.
    if (rows.size() >= m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin())) {
        if (rows.size() == m_rows.size())
            return;
        beginInsertRows({}, count(), int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
    } else {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    emit countChanged();
}
