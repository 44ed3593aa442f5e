#pragma once

#include "ExtensionToggle.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ExtensionWrapper;
class SystemExtensionsManager;

// The rows of the approval sheet: one per pending kernel record, then system record, then test
// record, each list in the manager's order. A row is its wrapper (whose `isOn` the switch
// follows) and what its toggle shows. Rows are made again whenever the manager publishes new
// lists; two rows may stand for records with the same id.
class ExtensionTogglesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of the approval sheet")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { WrapperRole = Qt::UserRole + 1, ViewNameRole, LabelRole, IconSourceRole, ToggleEnabledRole };

    explicit ExtensionTogglesModel(SystemExtensionsManager* manager, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    ExtensionWrapper* wrapper(int row) const { return m_rows.at(row).wrapper; }
    const ExtensionToggle& toggle(int row) const { return m_rows.at(row).toggle; }

signals:
    void countChanged();

private:
    struct Row {
        QPointer<ExtensionWrapper> wrapper;
        ExtensionToggle toggle;
    };
    void rebuild();

    SystemExtensionsManager* const m_manager;
    QList<Row> m_rows;
};
