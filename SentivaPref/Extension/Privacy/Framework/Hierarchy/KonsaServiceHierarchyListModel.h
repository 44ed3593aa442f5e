#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class KonsaServiceWithHierarchy;
class RowDescription;

// The visible rows of a consent tree as a flat list for a list view: every app row, and under
// each open app its consent rows. Opening or closing an app inserts or removes its rows; a new
// tree is applied as the difference to the rows shown (removed, moved, inserted, replaced), so
// the view keeps its place and rebuilds only what changed. A consent row names the app whose
// group it stands in (`owner`), which a screen reader says with it. Also holds the list's single
// selection (a row id), which a new tree does not clear, and the state of its Remove button.
class KonsaServiceHierarchyListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Privacy/Framework/KonsaServiceWithHierarchy.h")
    Q_MOC_INCLUDE("Privacy/Framework/Hierarchy/RowDescription.h")
    Q_PROPERTY(KonsaServiceWithHierarchy* service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool removeDisabled READ removeDisabled NOTIFY removeDisabledChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RowRole = Qt::UserRole + 1,
        DepthRole,
        RowIdRole,
        ExpandedRole,
        HasChildrenRole,
        SelectableRole,
        SelectedRole,
        OwnerRole
    };

    explicit KonsaServiceHierarchyListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    KonsaServiceWithHierarchy* service() const;
    void setService(KonsaServiceWithHierarchy* service);
    // The selected row's id; empty for none.
    const QString& selection() const { return m_selection; }
    void setSelection(const QString& id);
    bool removeDisabled() const;
    int count() const { return int(m_rows.size()); }

    Q_INVOKABLE RowDescription* rowAt(int index) const;
    // A click on a row: selects it unless it cannot be selected.
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void toggleExpanded(int index);
    // The Remove button.
    Q_INVOKABLE void removeSelected();

signals:
    void serviceChanged();
    void selectionChanged();
    void removeDisabledChanged();
    void countChanged();

private:
    struct Shown {
        QPointer<RowDescription> row;
        int depth = 0;
        QString key;  // unique among the shown rows
        QPointer<RowDescription> owner{};  // the app row whose group it stands in; none for an app row
    };
    QList<Shown> flatten() const;
    void sync();
    // A sync at the next turn of the event loop, once however many rows changed their children.
    void scheduleSync();
    void watch(RowDescription* row);
    static bool isSelectable(const RowDescription& row);

    QPointer<KonsaServiceWithHierarchy> m_service;
    QList<Shown> m_rows;
    QString m_selection;
    bool m_syncQueued = false;
};
