/*
 * Presents the manager's pending kernel, system and mock extensions as one flat list, in that
 * order. rebuild() makes the rows anew at construction and on either connected signal, and data()
 * answers from those stored rows.
 */
#include "ExtensionTogglesModel.h"

#include "ExtensionWrapper.h"
#include "SystemExtensionsManager.h"

#include "Support/AppIconProvider.h"

ExtensionTogglesModel::ExtensionTogglesModel(SystemExtensionsManager* manager, QObject* parent)
    : QAbstractListModel(parent), m_manager(manager)
{
    connect(manager, &SystemExtensionsManager::pendingKernelExtensionsChanged, this, &ExtensionTogglesModel::rebuild);
    connect(manager, &SystemExtensionsManager::pendingSystemExtensionsChanged, this, &ExtensionTogglesModel::rebuild);
    rebuild();
}

void ExtensionTogglesModel::rebuild()
{
    const qsizetype before = m_rows.size();
    // Rows are replaced only between the begin and end calls, which tell attached views to drop
    // the indexes they hold.
    beginResetModel();
    m_rows.clear();
    for (ExtensionWrapper* wrapper : m_manager->pendingKernelExtensions())
        m_rows.append({wrapper, ExtensionToggle::kernelExtensionToggle(*wrapper)});
    for (ExtensionWrapper* wrapper : m_manager->pendingSystemExtensions())
        m_rows.append({wrapper, ExtensionToggle::systemExtensionToggle(*wrapper)});
    for (ExtensionWrapper* wrapper : m_manager->pendingMockExtensions())
        m_rows.append({wrapper, ExtensionToggle::mockExtensionToggle(*wrapper)});
    endResetModel();
    // Sent after the reset, so listeners read the new size; swapping one extension for another
    // leaves the count as it was and sends nothing.
    if (m_rows.size() != before)
        emit countChanged();
}

int ExtensionTogglesModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a row of this list, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExtensionTogglesModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes before m_rows.at(), which requires a row
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case WrapperRole:
        // Passed as a plain QObject pointer, which QML can use directly.
        return QVariant::fromValue<QObject*>(row.wrapper.data());
    case ViewNameRole:
        return row.toggle.viewName;
    case Qt::DisplayRole:
    case LabelRole:
        return row.toggle.label;
    case IconSourceRole:
        return AppIconProvider::url(row.toggle.iconPath);
    case ToggleEnabledRole:
        return row.toggle.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExtensionTogglesModel::roleNames() const
{
    // These are the names a QML delegate uses; the display role has none here, as the label
    // already has its own.
    return {{WrapperRole, "wrapper"},
            {ViewNameRole, "viewName"},
            {LabelRole, "label"},
            {IconSourceRole, "iconSource"},
            {ToggleEnabledRole, "toggleEnabled"}};
}
