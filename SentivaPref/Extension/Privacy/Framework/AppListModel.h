#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ApplicationItem;

// The rows of a service's app list as a list model for views. A new list is applied as the
// difference to the old one (rows removed, moved, inserted, replaced), so a view keeps its
// scroll position and rebuilds only the delegates whose row changed. Rows are matched by their
// id (the app's path). The model never owns the rows.
class AppListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a service's app list")
    Q_MOC_INCLUDE("Privacy/Framework/Rows/ApplicationItem.h")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, PathRole, NameRole, SelectedRole };

    explicit AppListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<ApplicationItem*>& rows() const { return m_rows; }
    Q_INVOKABLE ApplicationItem* rowAt(int row) const;
    // The row with that path, or -1.
    int indexOf(const QString& path) const;

    // Applies a new list. Rows with the same path as a row already shown take its place.
    void setRows(const QList<ApplicationItem*>& rows);
    // Marks the rows whose path is in the set as selected.
    void setSelection(const QSet<QString>& paths);

signals:
    void countChanged();

private:
    void insertInto(const QList<ApplicationItem*>& rows);  // while the list is empty

    QList<ApplicationItem*> m_rows;
    QSet<QString> m_selection;
};
