/*
 * Mirrors a view model's entries and a service's selection as list rows, and sends clicks and
 * removals back to them. The rows read from m_shown and m_selectedShown, two lists of equal length
 * that followEntries and followSelection bring up to date when the view model or the service
 * signals a change. A click does not mark a row directly: select() writes the selection to the
 * service, whose signal comes back through followSelection. Removal takes the same round trip
 * through the view model's entries.
 */
#include "SettingsPersonListModel.h"

#include "SettingsPersonListService.h"
#include "SettingsPersonListViewModel.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QUuid>

const QString SettingsPersonListModel::kContactsURL = QStringLiteral("contacts://");

SettingsPersonListModel::SettingsPersonListModel(QObject* parent) : QAbstractListModel(parent) {}

int SettingsPersonListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SettingsPersonListModel::data(const QModelIndex& index, int role) const
{
    // A row drawn after its position left the list reads nothing.
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const SettingsPersonEntry& entry = m_shown.at(index.row());
    switch (role) {
    case TitleRole:
        return title(entry);
    case IdentifierRole:
        return accessibilityIdentifier(entry);
    case HasContactRole:
        return entry.contact.has_value();
    case MonogramRole:
        return monogram(entry);
    case SelectedRole:
        return m_selectedShown.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsPersonListModel::roleNames() const
{
    return {{TitleRole, "title"},
            {IdentifierRole, "identifier"},
            {HasContactRole, "hasContact"},
            {MonogramRole, "monogram"},
            {SelectedRole, "selected"}};
}

QString SettingsPersonListModel::title(const SettingsPersonEntry& entry)
{
    if (entry.name)
        return *entry.name;
    if (const SettingsPersonHandle* handle = entry.firstHandle())
        return handle->formattedValue;
    return {};
}

// Takes the handle's stored value where the title takes its formatted one, so the identifier does
// not depend on how a number is displayed.
QString SettingsPersonListModel::accessibilityIdentifier(const SettingsPersonEntry& entry)
{
    QString suffix;
    if (entry.name)
        suffix = *entry.name;
    else if (const SettingsPersonHandle* handle = entry.firstHandle())
        suffix = handle->value;
    else
        suffix = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("blocklist-contact-") + suffix;
}

// Takes the first letters of the given and family names, so "ada" and "Byron" give "AB". When both
// are blank, the first letter of the entry's name stands in: "acme" gives "A".
QString SettingsPersonListModel::monogram(const SettingsPersonEntry& entry)
{
    if (!entry.contact)
        return {};
    QString initials;
    for (const QString& part : {entry.contact->givenName.trimmed(), entry.contact->familyName.trimmed()}) {
        if (!part.isEmpty())
            initials += part.front().toUpper();
    }
    if (initials.isEmpty() && entry.name && !entry.name->trimmed().isEmpty())
        initials = entry.name->trimmed().front().toUpper();
    return initials;
}

void SettingsPersonListModel::setViewModel(SettingsPersonListViewModel* viewModel)
{
    if (m_viewModel == viewModel)
        return;
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    // The anchor belongs to the old list; a Shift click in the new one must not extend from it.
    m_anchor.reset();
    if (m_viewModel)
        connect(m_viewModel, &SettingsPersonListViewModel::entriesChanged, this, &SettingsPersonListModel::followEntries);
    // Also runs without a view model, which then removes all the rows.
    followEntries();
    emit viewModelChanged();
}

void SettingsPersonListModel::setService(SettingsPersonListService* service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &SettingsPersonListService::selectionChanged, this, &SettingsPersonListModel::followSelection);
    // Without a service no entry counts as selected, so this clears the marks left by the old one.
    followSelection();
    emit serviceChanged();
}

bool SettingsPersonListModel::isSelected(const SettingsPersonEntry& entry) const
{
    return m_service && m_service->selection().contains(entry);
}

// Rows are kept by position: the rows past the new end go, new ones are added at the end, and
// of the others only those whose entry changed are redrawn.
void SettingsPersonListModel::followEntries()
{
    const QList<SettingsPersonEntry> next = m_viewModel ? m_viewModel->entries() : QList<SettingsPersonEntry>();
    const qsizetype before = m_shown.size();
    const qsizetype common = std::min(before, next.size());
    // Rows are removed first, so the comparison below runs only over positions that both lists
    // have. Taking A off [A, B, C] removes row 2 and then redraws rows 0 and 1 as B and C.
    if (next.size() < before) {
        beginRemoveRows({}, int(common), int(before - 1));
        m_shown.resize(common);
        m_selectedShown.resize(common);
        endRemoveRows();
    }
    // Neighbouring changed rows are reported as one run. The loop takes one step past the last
    // common row to close a run that reaches it: with five common rows of which 1, 2 and 4 differ,
    // it reports 1 to 2, and then 4 at i = 5.
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= common; ++i) {
        const bool differs = i < common && !(m_shown.at(i) == next.at(i));
        if (differs) {
            m_shown[i] = next.at(i);
            m_selectedShown[i] = isSelected(next.at(i));
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            emit dataChanged(index(int(runStart)), index(int(i - 1)));
            runStart = -1;
        }
    }
    if (next.size() > common) {
        beginInsertRows({}, int(common), int(next.size() - 1));
        for (qsizetype i = common; i < next.size(); ++i) {
            m_shown.append(next.at(i));
            m_selectedShown.append(isSelected(next.at(i)));
        }
        endInsertRows();
    }
    if (m_shown.size() != before)
        emit countChanged();
}

// Compares each row's stored mark with the service's selection and reports just the rows that
// flip, in runs as in followEntries. When the selection moves from row 1 to row 4, rows 1 and 4
// are each reported, for SelectedRole alone. Equal entries in several rows flip together.
void SettingsPersonListModel::followSelection()
{
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= m_shown.size(); ++i) {
        const bool flips = i < m_shown.size() && m_selectedShown.at(i) != isSelected(m_shown.at(i));
        if (flips) {
            m_selectedShown[i] = !m_selectedShown.at(i);
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            emit dataChanged(index(int(runStart)), index(int(i - 1)), {SelectedRole});
            runStart = -1;
        }
    }
}

void SettingsPersonListModel::select(int row, int modifiers)
{
    if (!m_service || row < 0 || row >= m_shown.size())
        return;
    const SettingsPersonEntry& entry = m_shown.at(row);
    QSet<SettingsPersonEntry> selection = m_service->selection();
    // The anchor is kept as an entry, not a row number, so it is looked up again after the list
    // has changed. If it is gone, the row is -1 and a Shift click acts as a plain one.
    const qsizetype anchorRow = m_anchor ? m_shown.indexOf(*m_anchor) : -1;
    // Ctrl is tested first and so wins when Shift is held as well.
    if (modifiers & Qt::ControlModifier) {
        if (!selection.remove(entry))
            selection.insert(entry);
        m_anchor = entry;
    } else if ((modifiers & Qt::ShiftModifier) && anchorRow >= 0) {
        // Shift replaces the selection but leaves the anchor where it is, so further Shift clicks
        // turn about the same row: with the anchor at row 2, a click on 5 selects 2 to 5, and a
        // next one on 0 selects 0 to 2.
        selection.clear();
        for (qsizetype i = std::min<qsizetype>(anchorRow, row); i <= std::max<qsizetype>(anchorRow, row); ++i)
            selection.insert(m_shown.at(i));
    } else {
        selection = {entry};
        m_anchor = entry;
    }
    m_service->setSelection(std::move(selection));
}

void SettingsPersonListModel::add()
{
    Platform::workspace().openUrl(kContactsURL);
}

void SettingsPersonListModel::remove()
{
    if (!m_viewModel || !m_service)
        return;
    // A copy, because the signals and actions below may lead to a new selection while the loop
    // runs.
    const QSet<SettingsPersonEntry> selected = m_service->selection();
    for (const SettingsPersonEntry& entry : selected) {
        // Read afresh on each pass, since the action of the pass before may have changed the list.
        QList<SettingsPersonEntry> kept = m_viewModel->entries();
        kept.removeAll(entry);
        m_viewModel->setEntries(std::move(kept));
        // An empty std::function must not be called, so a list without a delete action just loses
        // the entry. The action runs after the entry has left the list.
        if (const SettingsPersonListViewModel::DeleteEntryAction& action = m_viewModel->deleteEntryAction())
            action(entry);
    }
}
