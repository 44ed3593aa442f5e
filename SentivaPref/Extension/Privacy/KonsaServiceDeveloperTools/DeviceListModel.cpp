#include "DeviceListModel.h"

DeviceListModel::DeviceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void DeviceListModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return row.name;
    case DeviceModelRole: return row.deviceModel;
    case SerialNumberRole: return row.serialNumber;
    case IsConnectedRole: return row.isConnected;
    case TypeIdentifierRole: return row.typeIdentifier;
    default: return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{NameRole, "name"},
            {DeviceModelRole, "deviceModel"},
            {SerialNumberRole, "serialNumber"},
            {IsConnectedRole, "isConnected"},
            {TypeIdentifierRole, "typeIdentifier"}};
}
