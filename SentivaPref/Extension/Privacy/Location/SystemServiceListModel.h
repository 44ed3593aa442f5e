#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class SystemService;

// The rows of the System Services sheet as a list model for its view. Rows are only ever
// added; the model never owns them.
class SystemServiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the System Services rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, NameRole };

    explicit SystemServiceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<SystemService*>& rows() const { return m_rows; }
    // Shows the list: the rows it holds already stay, the new ones are inserted at the end.
    void setRows(const QList<SystemService*>& rows);

signals:
    void countChanged();

private:
    QList<SystemService*> m_rows;
};
