#pragma once

#include "SettingsPersonEntry.h"
#include "SettingsPersonListViewModel.h"
#include "Platform/BlockList.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

// The model of the blocked-contacts page: the blocked entries with a name ("known") and the
// others (bare phone numbers and e-mail addresses, nameless contacts) as two person lists, and
// the actions that block and unblock through the platform's block list.
//
// The block list is read off the GUI thread; a read that started later supersedes one still
// under way, and only the lists it produced are applied here, on the GUI thread.
class BlocklistViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the blocked-contacts service")
    Q_PROPERTY(SettingsPersonListViewModel* knownPersonListViewModel READ knownPersonListViewModel CONSTANT)
    Q_PROPERTY(SettingsPersonListViewModel* unknownPersonListViewModel READ unknownPersonListViewModel CONSTANT)
    // The first read of the block list has been applied.
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    using AddEntriesAction = SettingsPersonListViewModel::AddEntriesAction;
    using DeleteEntryAction = SettingsPersonListViewModel::DeleteEntryAction;

    // How long a read waits for the blocked contacts before it lists the blocked handles alone.
    static constexpr std::chrono::seconds kContactsWait{5};

    // Empty lists whose actions block and unblock; the first read starts at once.
    explicit BlocklistViewModel(QObject* parent = nullptr);
    // The lists of those entries, with those actions; reads nothing.
    BlocklistViewModel(const QList<SettingsPersonEntry>& entries, AddEntriesAction addEntriesAction,
                       DeleteEntryAction deleteEntryAction, QObject* parent = nullptr);

    SettingsPersonListViewModel* knownPersonListViewModel() const { return m_knownPersonListViewModel; }
    SettingsPersonListViewModel* unknownPersonListViewModel() const { return m_unknownPersonListViewModel; }
    bool isLoaded() const { return m_loaded; }

    // Each write also installs the action in both lists.
    const AddEntriesAction& addEntriesAction() const { return m_addEntriesAction; }
    void setAddEntriesAction(AddEntriesAction action);
    const DeleteEntryAction& deleteEntryAction() const { return m_deleteEntryAction; }
    void setDeleteEntryAction(DeleteEntryAction action);

    // Reads the block list again and applies it, unless a later read started meanwhile.
    QCoro::Task<> reload();
    // The block list as entries: the blocked contacts the contact store knows (each once), then
    // the blocked handles. Never fails: what cannot be read is left out (and logged).
    QCoro::Task<QList<SettingsPersonEntry>> fetchBlocklistEntries();
    // Asks for the blocked contacts; the completion runs once, on another thread, with none on
    // failure.
    void fetchContacts(std::function<void(QList<Platform::Contact>)> completion);

    // Replaces both lists from a fresh list of entries.
    void updateEntries(const QList<SettingsPersonEntry>& entries);
    // Replaces the unknown list; the known list's sub-list label follows its count.
    void setUnknownEntries(QList<SettingsPersonEntry> entries);

    // Blocks typed phone numbers or e-mail addresses: the contacts they belong to, or the bare
    // handles when they belong to none. Lists what it blocks at once.
    QCoro::Task<> blockEntries(QStringList texts);
    // Unblocks an entry: its contact, or each of its handles. The page took it off already.
    void deleteBlocklistEntry(const SettingsPersonEntry& entry);

    // The known list's sub-list label for a number of unknown entries.
    static QString unknownCountText(qsizetype count);

signals:
    void loadedChanged();

private:
    struct Lists {
        QList<SettingsPersonEntry> known;
        QList<SettingsPersonEntry> unknown;
    };
    // The named entries, in order, and the others that equal no named one, in order.
    static Lists split(const QList<SettingsPersonEntry>& entries);
    static QList<SettingsPersonEntry> makeEntries(const Platform::ContactStore& store,
                                                  const QList<Platform::BlockedHandle>& handles,
                                                  const QList<Platform::Contact>& blockedContacts);
    void apply(Lists lists);
    void installActions();
    // The answer of a block-list change: a refused change is logged and the list read again, so
    // that the page shows what is blocked.
    Platform::BlockList::Reply changeReply(const QString& what);

    AddEntriesAction m_addEntriesAction;
    DeleteEntryAction m_deleteEntryAction;
    SettingsPersonListViewModel* m_knownPersonListViewModel;
    SettingsPersonListViewModel* m_unknownPersonListViewModel;
    const std::shared_ptr<Platform::BlockList> m_blocklist;
    quint64 m_readGeneration = 0;
    bool m_loaded = false;
};
