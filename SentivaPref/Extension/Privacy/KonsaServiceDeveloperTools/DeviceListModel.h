#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The rows of one section of the devices view, in the order they are shown.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the developer-tools service")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString name;
        QString deviceModel;
        QString serialNumber;
        bool isConnected = false;
        QString typeIdentifier;  // the model's uniform type; empty when it has none
        bool operator==(const Row&) const = default;
    };
    enum Role { NameRole = Qt::UserRole + 1, DeviceModelRole, SerialNumberRole, IsConnectedRole, TypeIdentifierRole };

    explicit DeviceListModel(QObject* parent = nullptr);

    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    // Shows these rows; nothing happens when they are the rows shown.
    void setRows(QList<Row> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};
