/*
 * Stores a person list with its labels and actions, and tells listeners when one of them is
 * replaced. Each setter stores the new value before it emits, so a slot that reads back sees the
 * new state. The actions are only kept here; whoever fetches them makes the call.
 */
#include "SettingsPersonListViewModel.h"

SettingsPersonListViewModel::SettingsPersonListViewModel(QList<SettingsPersonEntry> entries,
                                                         AddEntriesAction addEntriesAction,
                                                         DeleteEntryAction deleteEntryAction, QString title,
                                                         QString subEntryText, bool wantsSubtitle, QObject* parent)
    : QObject(parent)
    , m_entries(std::move(entries))
    , m_addEntriesAction(std::move(addEntriesAction))
    , m_deleteEntryAction(std::move(deleteEntryAction))
    , m_title(std::move(title))
    , m_subEntryText(std::move(subEntryText))
    , m_wantsSubtitle(wantsSubtitle)
{
}

void SettingsPersonListViewModel::setEntries(QList<SettingsPersonEntry> entries)
{
    // The comparison covers order as well, so the same entries in another order are stored and
    // notified.
    if (m_entries == entries)
        return;
    m_entries = std::move(entries);
    emit entriesChanged();
}

// A std::function can be compared only with null, so there is no telling whether the action is a
// new one, and the signal goes out regardless.
void SettingsPersonListViewModel::setAddEntriesAction(AddEntriesAction action)
{
    m_addEntriesAction = std::move(action);
    emit addEntriesActionChanged();
}

void SettingsPersonListViewModel::setDeleteEntryAction(DeleteEntryAction action)
{
    m_deleteEntryAction = std::move(action);
    emit deleteEntryActionChanged();
}

void SettingsPersonListViewModel::setSubEntryText(const QString& text)
{
    if (m_subEntryText == text)
        return;
    m_subEntryText = text;
    emit subEntryTextChanged();
}
