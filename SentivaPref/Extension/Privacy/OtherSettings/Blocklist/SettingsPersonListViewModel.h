#pragma once

#include "SettingsPersonEntry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One person list of the block-list page: its entries in display order, its title and the
// label of the row that leads to its sub-list, and the add and delete actions its owner
// installs. Writing a value equal to the stored one does not notify.
class SettingsPersonListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the blocked-contacts model")
    Q_PROPERTY(int entryCount READ entryCount NOTIFY entriesChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subEntryText READ subEntryText NOTIFY subEntryTextChanged)
    Q_PROPERTY(bool wantsSubtitle READ wantsSubtitle CONSTANT)

public:
    using AddEntriesAction = std::function<void(const QStringList& handles)>;
    using DeleteEntryAction = std::function<void(const SettingsPersonEntry& entry)>;

    SettingsPersonListViewModel(QList<SettingsPersonEntry> entries, AddEntriesAction addEntriesAction,
                                DeleteEntryAction deleteEntryAction, QString title, QString subEntryText,
                                bool wantsSubtitle, QObject* parent = nullptr);

    const QList<SettingsPersonEntry>& entries() const { return m_entries; }
    void setEntries(QList<SettingsPersonEntry> entries);
    int entryCount() const { return int(m_entries.size()); }

    // Every write notifies.
    const AddEntriesAction& addEntriesAction() const { return m_addEntriesAction; }
    void setAddEntriesAction(AddEntriesAction action);
    const DeleteEntryAction& deleteEntryAction() const { return m_deleteEntryAction; }
    void setDeleteEntryAction(DeleteEntryAction action);

    const QString& title() const { return m_title; }
    const QString& subEntryText() const { return m_subEntryText; }
    void setSubEntryText(const QString& text);
    bool wantsSubtitle() const { return m_wantsSubtitle; }

signals:
    void entriesChanged();
    void addEntriesActionChanged();
    void deleteEntryActionChanged();
    void subEntryTextChanged();

private:
    QList<SettingsPersonEntry> m_entries;
    AddEntriesAction m_addEntriesAction;
    DeleteEntryAction m_deleteEntryAction;
    QString m_title;
    QString m_subEntryText;
    bool m_wantsSubtitle;
};
