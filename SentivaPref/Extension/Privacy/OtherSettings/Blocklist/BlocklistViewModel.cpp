/*
 * Reads the blocked handles and contacts, turns them into entries off the GUI thread and shares
 * them out between a known and an unknown list model. A reload goes through fetchBlocklistEntries,
 * split and apply, and a read counter drops results that a newer reload has overtaken. The lists'
 * add and delete actions lead to blockEntries and deleteBlocklistEntry, which send the changes to
 * the platform; blockEntries also shows new entries at once. When a change fails, the reply made
 * by changeReply reloads the lists from the platform.
 */
#include "BlocklistViewModel.h"

#include "ContactLookup.h"
#include "Support/Localization.h"
#include "Support/LocalizedFormat.h"
#include "Support/LogFormat.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Platform/Clock.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>

namespace {

//% "Unknown Contacts"
[[maybe_unused]] const char* const kUnknownTitleKey = QT_TRID_NOOP("UNKNOWN_BLOCKED");
//: The row that leads to the blocked numbers, addresses and contacts without a name
//% "%lld Unknown"
[[maybe_unused]] const char* const kUnknownCountKey = QT_TRID_NOOP("%lld_UNKNOWN");

using HandleType = SettingsPersonHandle::HandleType;
using Kind = Platform::BlockedHandle::Kind;

Kind kindOf(HandleType type)
{
    switch (type) {
    case HandleType::phone:
        return Kind::phoneNumber;
    case HandleType::email:
        return Kind::emailAddress;
    case HandleType::other:
        return Kind::other;
    }
    // Reached only by a value outside the enumerators. With no default in the switch, the compiler
    // can point out an enumerator that is added later and not handled.
    return Kind::other;
}

// The entry of one blocked handle: phone numbers formatted, other kinds shown as they are.
SettingsPersonEntry bareEntry(const QString& value, HandleType type, const Platform::ContactStore& store)
{
    const QString formatted = type == HandleType::phone ? ContactLookup::formattedPhoneNumber(value, store) : value;
    return {std::nullopt, std::nullopt, {{value, formatted, type}}};
}

} // namespace

// Builds both lists empty with actions that do nothing, then puts in the real ones, which capture
// this. The first read starts before the constructor returns, since a QCoro task runs at once up
// to its first suspension; the lists are filled later.
BlocklistViewModel::BlocklistViewModel(QObject* parent)
    : BlocklistViewModel({}, [](const QStringList&) {}, [](const SettingsPersonEntry&) {}, parent)
{
    installActions();
    reload();
}

BlocklistViewModel::BlocklistViewModel(const QList<SettingsPersonEntry>& entries, AddEntriesAction addEntriesAction,
                                       DeleteEntryAction deleteEntryAction, QObject* parent)
    : QObject(parent)
    , m_addEntriesAction(std::move(addEntriesAction))
    , m_deleteEntryAction(std::move(deleteEntryAction))
    , m_blocklist(Platform::services().blockList)
{
    Lists lists = split(entries);
    // Taken before the unknown list is moved into its model below.
    const qsizetype unknownCount = lists.unknown.size();
    m_knownPersonListViewModel =
        new SettingsPersonListViewModel(std::move(lists.known), m_addEntriesAction, m_deleteEntryAction,
                                        localized(QStringLiteral("BLOCKED_CONTACTS")), unknownCountText(unknownCount),
                                        false, this);
    m_unknownPersonListViewModel =
        new SettingsPersonListViewModel(std::move(lists.unknown), m_addEntriesAction, m_deleteEntryAction,
                                        localized(QStringLiteral("UNKNOWN_BLOCKED")), QString(), false, this);
}

QString BlocklistViewModel::unknownCountText(qsizetype count)
{
    // The number replaces the %lld placeholder of the translated text: a count of 3 gives "3
    // Unknown" in English, and a count of 0 gives "0 Unknown".
    return fillPlaceholders(localized(QStringLiteral("%lld_UNKNOWN")), {QString::number(count)});
}

void BlocklistViewModel::setAddEntriesAction(AddEntriesAction action)
{
    m_addEntriesAction = std::move(action);
    m_knownPersonListViewModel->setAddEntriesAction(m_addEntriesAction);
    m_unknownPersonListViewModel->setAddEntriesAction(m_addEntriesAction);
}

void BlocklistViewModel::setDeleteEntryAction(DeleteEntryAction action)
{
    m_deleteEntryAction = std::move(action);
    m_knownPersonListViewModel->setDeleteEntryAction(m_deleteEntryAction);
    m_unknownPersonListViewModel->setDeleteEntryAction(m_deleteEntryAction);
}

// The list models belong to this model, so the actions never outlive it.
void BlocklistViewModel::installActions()
{
    setAddEntriesAction([this](const QStringList& texts) { blockEntries(texts); });
    setDeleteEntryAction([this](const SettingsPersonEntry& entry) { deleteBlocklistEntry(entry); });
}

// ---- reading ------------------------------------------------------------------------------

QCoro::Task<> BlocklistViewModel::reload()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("blocked contacts"));
    QPointer<BlocklistViewModel> self(this);
    // Each reload takes the next number. If read 4 is still waiting when read 5 starts, read 4
    // finds the counter at 5 after its wait and leaves, so a slow old answer can't replace a newer
    // one.
    const quint64 generation = ++m_readGeneration;
    const QList<SettingsPersonEntry> entries = co_await fetchBlocklistEntries();
    // self is tested first: the model may have been destroyed during the wait, and reading
    // m_readGeneration would then touch a dead object. The same test follows the second wait.
    if (!self || generation != m_readGeneration)
        co_return;
    // split is static and gets its own copy of the entries, so the worker thread doesn't touch the
    // model.
    QFuture<Lists> splitting = QtConcurrent::run(&BlocklistViewModel::split, entries);
    Lists lists = co_await splitting;
    if (!self || generation != m_readGeneration)
        co_return;
    apply(std::move(lists));
    // Only the first applied read sends the signal. A fetch whose handles failed arrives here as
    // an empty list and still counts as loaded.
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

// Waits for the handles, then for the contacts, and builds the entries from both on a worker
// thread. When the handles fail, the contacts aren't asked for and the result is empty; when the
// contacts fail or are late, the handles are still listed.
QCoro::Task<QList<SettingsPersonEntry>> BlocklistViewModel::fetchBlocklistEntries()
{
    QPointer<BlocklistViewModel> self(this);
    // The local shared pointers keep the block list and the contact store alive for the workers,
    // even if the model goes away during a wait.
    const std::shared_ptr<Platform::BlockList> blocklist = m_blocklist;
    const std::shared_ptr<Platform::ContactStore> store = Platform::services().contacts;
    qCInfo(lcSharedLog).noquote() << "Querying into Trevant Blocklist...";

    // Futures are named before they are awaited: the compiler mishandles temporaries there.
    QFuture<std::optional<QList<Platform::BlockedHandle>>> reading = QtConcurrent::run([blocklist] {
        Platform::Error error;
        return blocklist->blockedHandles(&error);
    });
    const std::optional<QList<Platform::BlockedHandle>> handles = co_await reading;
    QList<Platform::Contact> blockedContacts;
    if (!handles) {
        qCCritical(lcSharedLog).noquote() << "Failed to fetch blocklist handles";
    } else if (self) {
        // The blocked contacts answer later, on another thread; the read waits for them on the
        // platform clock for a while, then goes on with the handles alone.
        using Answer = std::optional<QList<Platform::Contact>>;
        auto promise = std::make_shared<QPromise<Answer>>();
        // The contacts' answer and the timeout race each other, possibly on different threads. The
        // atomic exchange lets the first through and turns the second away, so the promise gets
        // one result and is finished once.
        auto claimed = std::make_shared<std::atomic_bool>(false);
        const auto answer = [promise, claimed](Answer contacts) {
            if (claimed->exchange(true))
                return;
            promise->addResult(std::move(contacts));
            promise->finish();
        };
        QFuture<Answer> answered = promise->future();
        // Started before the request goes out, because the answer can arrive on its own thread
        // before fetchContacts has returned.
        promise->start();
        fetchContacts([answer](QList<Platform::Contact> contacts) { answer(std::move(contacts)); });
        // The empty optional stands for "no answer in time". A failed request answers with an
        // empty list instead, so the warning below is logged for lateness only.
        Platform::clock().singleShot(kContactsWait, this, [answer] { answer(std::nullopt); });
        const Answer contacts = co_await answered;
        if (contacts)
            blockedContacts = *contacts;
        else
            qCWarning(lcSharedLog).noquote() << "The blocked contacts did not answer in time; listing the blocked handles only";
    }
    // Nothing from here on uses the model, so the function needs no further test of self; reload
    // makes that test when it gets the entries.
    QFuture<QList<SettingsPersonEntry>> making = QtConcurrent::run(
        [store, handles = handles.value_or(QList<Platform::BlockedHandle>()), blockedContacts] {
            return makeEntries(*store, handles, blockedContacts);
        });
    QList<SettingsPersonEntry> entries = co_await making;
    co_return entries;
}

// Turns a failed request into an empty list, so the completion doesn't have to tell failure from
// an empty answer. The reply captures the completion and not the model, so it may run after the
// model is gone.
void BlocklistViewModel::fetchContacts(std::function<void(QList<Platform::Contact>)> completion)
{
    m_blocklist->blockedContacts([completion = std::move(completion)](std::optional<QList<Platform::Contact>> contacts,
                                                                      std::optional<Platform::Error>) {
        if (!contacts)
            qCCritical(lcSharedLog).noquote() << "Failed to fetch blocklist handles";
        completion(contacts.value_or(QList<Platform::Contact>()));
    });
}

// Runs off the GUI thread: one contact-store lookup per blocked contact.
QList<SettingsPersonEntry> BlocklistViewModel::makeEntries(const Platform::ContactStore& store,
                                                           const QList<Platform::BlockedHandle>& handles,
                                                           const QList<Platform::Contact>& blockedContacts)
{
    QList<SettingsPersonEntry> entries;
    entries.reserve(blockedContacts.size() + handles.size());
    QSet<QString> taken;
    // Contacts come first and handles after them, each in the order the platform gave; split keeps
    // that order within its two lists.
    for (const Platform::Contact& blocked : blockedContacts) {
        if (taken.contains(blocked.identifier))
            continue;
        const std::optional<Platform::Contact> contact = ContactLookup::contact(blocked.identifier, store);
        // A blocked contact that the store doesn't find gets no entry. Its identifier isn't marked
        // as taken either, since that happens only once an entry is made.
        if (!contact)
            continue;
        entries.append(SettingsPersonEntry::fromContact(*contact, store));
        taken.insert(blocked.identifier);
    }
    // Never merged into a contact's entry, even when a blocked contact holds the same handle.
    for (const Platform::BlockedHandle& handle : handles) {
        // The reverse of kindOf: a kind that is neither a phone number nor an e-mail address
        // becomes other.
        const HandleType type = handle.kind == Kind::phoneNumber    ? HandleType::phone
                                : handle.kind == Kind::emailAddress ? HandleType::email
                                                                    : HandleType::other;
        entries.append(bareEntry(handle.value, type, store));
    }
    return entries;
}

// An entry that is not known has no name or an empty one, so it never equals a known entry: the
// unknown entries are exactly the others, and no entry is compared with another.
BlocklistViewModel::Lists BlocklistViewModel::split(const QList<SettingsPersonEntry>& entries)
{
    // Counting first lets each list reserve its exact size: for 5 entries of which 2 are known,
    // room is made for 2 and for 3.
    const qsizetype known = std::count_if(entries.cbegin(), entries.cend(),
                                          [](const SettingsPersonEntry& entry) { return entry.isKnown(); });
    Lists lists;
    lists.known.reserve(known);
    lists.unknown.reserve(entries.size() - known);
    for (const SettingsPersonEntry& entry : entries)
        (entry.isKnown() ? lists.known : lists.unknown).append(entry);
    return lists;
}

// ---- the lists ----------------------------------------------------------------------------

void BlocklistViewModel::apply(Lists lists)
{
    m_knownPersonListViewModel->setEntries(std::move(lists.known));
    setUnknownEntries(std::move(lists.unknown));
}

void BlocklistViewModel::updateEntries(const QList<SettingsPersonEntry>& entries)
{
    // Splits on the calling thread and leaves m_readGeneration alone, so a read still under way
    // replaces these entries when it ends.
    apply(split(entries));
}

void BlocklistViewModel::setUnknownEntries(QList<SettingsPersonEntry> entries)
{
    // Taken before the move. The known list shows this count in the text of its row that leads to
    // the unknown entries, so the unknown list and that text are set together to stay in step.
    const qsizetype count = entries.size();
    m_unknownPersonListViewModel->setEntries(std::move(entries));
    m_knownPersonListViewModel->setSubEntryText(unknownCountText(count));
}

// ---- changes ------------------------------------------------------------------------------

Platform::BlockList::Reply BlocklistViewModel::changeReply(const QString& what)
{
    // The reply may come after the model is gone, so it holds a guarded pointer. It is only copied
    // in the reply and tested in the queued call, on the thread where the model lives, so that the
    // test can't race with the model's destruction.
    QPointer<BlocklistViewModel> self(this);
    return [self, what](std::optional<Platform::Error> error) {
        if (!error)
            return;
        // Queued to the application object rather than to the model, so the failure is logged even
        // when the model no longer exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, what, error = *error] {
                // Both values go into a single arg call, so a percent sequence inside the first
                // isn't taken for a placeholder. With "block contact 12" the line starts "Failed
                // to block contact 12:".
                qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to %1: %2").arg(what, error.description());
                if (self)
                    self->reload();
            },
            Qt::QueuedConnection);
    };
}

// The texts are taken by value because the coroutine goes on after its first wait, when the
// caller's list may be gone.
QCoro::Task<> BlocklistViewModel::blockEntries(QStringList texts)
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("blockEntries ") + LogFormat::list(texts);
    if (texts.isEmpty())
        co_return;
    QPointer<BlocklistViewModel> self(this);

    // What each text stands for, asked off the GUI thread: the contacts it belongs to, with
    // their entries, or the entry of the bare handle.
    struct Candidate {
        QList<std::pair<Platform::Contact, SettingsPersonEntry>> contacts;
        SettingsPersonEntry bare;
    };
    const std::shared_ptr<Platform::ContactStore> store = Platform::services().contacts;
    QFuture<QList<Candidate>> asking = QtConcurrent::run([store, texts] {
        QList<Candidate> found;
        for (const QString& text : texts) {
            Candidate candidate;
            for (const Platform::Contact& contact : ContactLookup::contacts(text, *store))
                candidate.contacts.append({contact, SettingsPersonEntry::fromContact(contact, *store)});
            // A text with an @ counts as an e-mail address and any other text as a phone number,
            // so 555 0100 is formatted as a phone number. The kind other isn't produced here.
            const bool email = text.contains(QLatin1Char('@'));
            candidate.bare = bareEntry(text, email ? HandleType::email : HandleType::phone, *store);
            found.append(candidate);
        }
        return found;
    });
    const QList<Candidate> candidates = co_await asking;
    if (!self)
        co_return;

    // The worker appended one candidate per text in the same order, so index i pairs the two
    // lists. The loop never suspends, so the one test of self before it is enough.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts.at(i);
        const Candidate& candidate = candidates.at(i);
        for (const auto& [contact, entry] : candidate.contacts) {
            // Read anew for each contact, because an earlier turn may have added to the list: two
            // texts that belong to the same contact block it once.
            QList<SettingsPersonEntry> known = m_knownPersonListViewModel->entries();
            const bool listed = std::any_of(known.cbegin(), known.cend(), [&](const SettingsPersonEntry& e) {
                return e.contact && e.contact->identifier == contact.identifier;
            });
            if (listed)
                continue;
            // The entry is shown without waiting for the platform's reply. If the platform
            // refuses, the reply reloads the lists, and the entry goes when that read is applied.
            m_blocklist->addContact(contact, changeReply(QStringLiteral("block contact %1").arg(contact.identifier)));
            known.append(entry);
            m_knownPersonListViewModel->setEntries(std::move(known));
        }
        // A text that belongs to a contact is blocked through the contact alone; no bare handle is
        // added, even when the contact was already listed.
        if (!candidate.contacts.isEmpty())
            continue;
        QList<SettingsPersonEntry> unknown = m_unknownPersonListViewModel->entries();
        // Compared by the raw value, not the formatted one. The list is read anew for each text,
        // so the same text given twice is added once.
        const bool listed = std::any_of(unknown.cbegin(), unknown.cend(), [&](const SettingsPersonEntry& e) {
            return e.firstHandle() && e.firstHandle()->value == text;
        });
        if (listed)
            continue;
        // bareEntry puts exactly one handle in its entry, so first() is valid here.
        const SettingsPersonHandle& handle = candidate.bare.handles.first();
        m_blocklist->addHandle({kindOf(handle.type), text}, changeReply(QStringLiteral("block %1").arg(handle.description())));
        unknown.append(candidate.bare);
        // Goes through setUnknownEntries so that the shown count follows, for example from 2 to 3.
        setUnknownEntries(std::move(unknown));
    }
}

void BlocklistViewModel::deleteBlocklistEntry(const SettingsPersonEntry& entry)
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("deleteBlocklistEntry ") + entry.description();
    // An entry with a contact unblocks only the contact. Handles that were blocked by themselves
    // have their own entries, so a number listed under the contact stays blocked if it is also on
    // the list as a bare handle.
    if (entry.contact) {
        m_blocklist->removeContact(*entry.contact,
                                   changeReply(QStringLiteral("unblock contact %1").arg(entry.contact->identifier)));
    } else {
        // Each handle by its own kind and raw value.
        for (const SettingsPersonHandle& handle : entry.handles)
            m_blocklist->removeHandle({kindOf(handle.type), handle.value},
                                      changeReply(QStringLiteral("unblock %1").arg(handle.description())));
    }
    // The count comes from the unknown list as it stands at this moment; this method takes no
    // entry out of either list itself.
    m_knownPersonListViewModel->setSubEntryText(unknownCountText(m_unknownPersonListViewModel->entries().size()));
}
