/*
 * Keeps blocked handles and contact identifiers in a JSON file. Every edit goes through change,
 * which locks, reads, edits and writes the file, then posts a machine notification that the
 * constructor passes on to the local center. blockedHandles answers on the caller's thread, while
 * the other platform calls work and reply on detached threads. Those threads hold the object
 * through shared_from_this, so it must be owned by a shared pointer. Each platform call first asks
 * m_controls whether it has to fail.
 */
#include "SimulatedBlockList.h"

#include "JsonStateFile.h"
#include "MachineFile.h"
#include "SimulatedContactStore.h"
#include "SimulatedNotificationCenter.h"

#include <QJsonArray>

#include <thread>

namespace Simulated {

namespace {

const QString kHandlesKey = QStringLiteral("handles");
const QString kContactsKey = QStringLiteral("contacts");
const QString kKindKey = QStringLiteral("kind");
const QString kValueKey = QStringLiteral("value");

QString blockListFile(const Machine& machine)
{
    return machine.path(QStringLiteral("blocklist.json"));
}

Platform::Error error(Platform::BlockList::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Platform::BlockList::errorDomain), code, message};
}

bool isValidText(const QString& text)
{
    // Text of spaces alone counts as empty, but the text is tested and not changed: " a" passes
    // and keeps its space.
    return !text.trimmed().isEmpty() && !JsonStateFile::containsControlCharacters(text);
}

} // namespace

SimulatedBlockList::~SimulatedBlockList() = default;

SimulatedBlockList::SimulatedBlockList(Machine machine, std::shared_ptr<SimulatedContactStore> contacts,
                                       std::shared_ptr<SimulatedNotificationCenter> systemCenter,
                                       std::shared_ptr<Platform::NotificationCenter> localCenter)
    : m_machine(std::move(machine))
    , m_contacts(std::move(contacts))
    , m_systemCenter(std::move(systemCenter))
    , m_relay(std::make_unique<QObject>())
{
    // The privacy-rules manager of this process passes every change of the machine on.
    std::weak_ptr<Platform::NotificationCenter> local = localCenter;
    // The local center is held weakly, so this observer does not keep it alive; once it is gone,
    // changes are no longer passed on.
    m_systemCenter->addObserver(kMachineRulesChanged, m_relay.get(), [local](const QString&, const QVariantMap&) {
        if (const auto center = local.lock())
            center->post(kRulesChangedNotification);
    });
}

// These words are also the file format. If one is renamed, stored refuses the files that hold the
// old word.
QString SimulatedBlockList::kindWord(Kind kind)
{
    switch (kind) {
    case Kind::phoneNumber:
        return QStringLiteral("phone");
    case Kind::emailAddress:
        return QStringLiteral("email");
    case Kind::other:
        return QStringLiteral("other");
    }
    return {};
}

std::optional<SimulatedBlockList::Kind> SimulatedBlockList::kindOfWord(const QString& word)
{
    // Searches through kindWord, so both directions share one set of words. A new kind must be
    // added to this list too, or lists that contain it cannot be read back.
    for (const Kind kind : {Kind::phoneNumber, Kind::emailAddress, Kind::other})
        if (word == kindWord(kind))
            return kind;
    return std::nullopt;
}

// ---- the file ----------------------------------------------------------------------------

std::optional<SimulatedBlockList::Stored> SimulatedBlockList::stored(QString* reason) const
{
    const QString path = blockListFile(m_machine);
    const std::optional<QJsonObject> object = JsonStateFile::read(path, reason);
    if (!object)
        return std::nullopt;
    const QJsonValue handles = object->value(kHandlesKey);
    const QJsonValue contacts = object->value(kContactsKey);
    const auto malformed = [&] {
        *reason = QStringLiteral("%1 is not a block list").arg(path);
        return std::nullopt;
    };
    // An absent key means an empty list, but a key with another type, null included, refuses the
    // file.
    if ((!handles.isUndefined() && !handles.isArray()) || (!contacts.isUndefined() && !contacts.isArray()))
        return malformed();
    Stored list;
    for (const QJsonValue& value : handles.toArray()) {
        // An entry that is not an object turns into an empty one, has no known kind and is
        // refused. One bad entry refuses the whole list: if it were skipped, the next edit would
        // write the file without it.
        const std::optional<Kind> kind = kindOfWord(value.toObject().value(kKindKey).toString());
        const QString text = value.toObject().value(kValueKey).toString();
        if (!kind || !isValidText(text))
            return malformed();
        list.handles.append({*kind, text});
    }
    for (const QJsonValue& value : contacts.toArray()) {
        if (!value.isString() || !isValidText(value.toString()))
            return malformed();
        list.contacts.append(value.toString());
    }
    return list;
}

// Runs one edit on a copy of the list in memory. The file is written only if the edit returns no
// error and sets changed.
std::optional<Platform::Error> SimulatedBlockList::change(
    const std::function<std::optional<Platform::Error>(Stored&, bool* changed)>& edit)
{
    bool changed = false;
    {
        // The mutex orders the threads that use this object, and the file lock covers others that
        // lock the same file. Both are held from the read to the write, so that no other edit
        // falls in between and gets overwritten.
        QMutexLocker lock(&m_writeMutex);
        FileLock fileLock(blockListFile(m_machine));
        if (const std::optional<QString> failure = fileLock.acquire())
            return error(unwritable, *failure);
        QString reason;
        std::optional<Stored> list = stored(&reason);
        if (!list)
            return error(unreadable, reason);
        // A refusal leaves before the write and the post, so whatever the edit did to the copy is
        // discarded.
        if (std::optional<Platform::Error> refused = edit(*list, &changed))
            return refused;
        if (changed) {
            QJsonArray handles;
            for (const Platform::BlockedHandle& handle : std::as_const(list->handles))
                handles.append(QJsonObject{{kKindKey, kindWord(handle.kind)}, {kValueKey, handle.value}});
            const QJsonObject object{{kHandlesKey, handles}, {kContactsKey, QJsonArray::fromStringList(list->contacts)}};
            if (!JsonStateFile::write(blockListFile(m_machine), object, &reason))
                return error(unwritable, reason);
        }
    }
    // Posted after both locks are released, so an observer may read or edit the list in response
    // without a deadlock. An edit that changed nothing posts nothing.
    if (changed)
        m_systemCenter->post(kMachineRulesChanged);
    return std::nullopt;
}

std::optional<Platform::Error> SimulatedBlockList::block(const Platform::BlockedHandle& handle)
{
    // The same test that stored applies on reading: a value that failed it there would make the
    // whole file unreadable.
    if (!isValidText(handle.value))
        return error(invalid, QStringLiteral("a blocked handle needs a value without control characters"));
    return change([&](Stored& list, bool* changed) -> std::optional<Platform::Error> {
        // Blocking a handle again succeeds without a write or a notification.
        if (!list.handles.contains(handle)) {
            list.handles.append(handle);
            *changed = true;
        }
        return std::nullopt;
    });
}

std::optional<Platform::Error> SimulatedBlockList::blockContact(const QString& identifier)
{
    QString reason;
    const auto known = m_contacts->contactsWithIdentifiers({identifier}, &reason);
    if (!known)
        return error(unreadable, reason);
    // One identifier was asked for, so the first entry is its answer. An empty entry means there
    // is no such contact, while no list at all, handled above, means the store failed.
    if (!known->first())
        return error(invalid, QStringLiteral("no contact has the identifier %1").arg(identifier));
    return change([&](Stored& list, bool* changed) -> std::optional<Platform::Error> {
        if (!list.contacts.contains(identifier)) {
            list.contacts.append(identifier);
            *changed = true;
        }
        return std::nullopt;
    });
}

std::optional<Platform::Error> SimulatedBlockList::unblock(const Platform::BlockedHandle& handle)
{
    return change([&](Stored& list, bool* changed) -> std::optional<Platform::Error> {
        // removeAll returns how many entries it took out. None is an error here, whereas blocking
        // something twice is not.
        if (list.handles.removeAll(handle) == 0)
            return error(notBlocked, QStringLiteral("%1 %2 is not blocked").arg(kindWord(handle.kind), handle.value));
        *changed = true;
        return std::nullopt;
    });
}

std::optional<Platform::Error> SimulatedBlockList::unblockContact(const QString& identifier)
{
    // The contact store is not asked, so a contact deleted since it was blocked can still be
    // unblocked.
    return change([&](Stored& list, bool* changed) -> std::optional<Platform::Error> {
        if (list.contacts.removeAll(identifier) == 0)
            return error(notBlocked, QStringLiteral("contact %1 is not blocked").arg(identifier));
        *changed = true;
        return std::nullopt;
    });
}

// ---- the platform's calls ----------------------------------------------------------------

std::optional<QList<Platform::BlockedHandle>> SimulatedBlockList::blockedHandles(Platform::Error* failure) const
{
    if (m_controls.enter(Call::blockedHandles)) {
        *failure = error(unreadable, QStringLiteral("the block list failed"));
        return std::nullopt;
    }
    QString reason;
    const std::optional<Stored> list = stored(&reason);
    if (!list) {
        *failure = error(unreadable, reason);
        return std::nullopt;
    }
    return list->handles;
}

void SimulatedBlockList::blockedContacts(ContactsReply reply) const
{
    // The captured pointer keeps the list alive until the thread ends, even if the caller lets go
    // of it. The reply runs on this thread, not on the caller's.
    std::thread([self = shared_from_this(), reply = std::move(reply)] {
        if (self->m_controls.enter(Call::blockedContacts)) {
            reply(std::nullopt, error(unreadable, QStringLiteral("the block list failed")));
            return;
        }
        QString reason;
        const std::optional<Stored> list = self->stored(&reason);
        // Either step can fail, the file read or the contact lookup, and reason then holds the
        // text of the one that did.
        const auto found = list ? self->m_contacts->contactsWithIdentifiers(list->contacts, &reason) : std::nullopt;
        if (!found) {
            reply(std::nullopt, error(unreadable, reason));
            return;
        }
        QList<Platform::Contact> contacts;
        contacts.reserve(found->size());
        // Answers match the identifiers by position. A contact the store no longer has is still
        // listed, carrying its identifier alone: for identifiers A and B with B deleted, the reply
        // holds the full contact A and a bare B.
        for (qsizetype i = 0; i < found->size(); ++i)
            contacts.append(found->at(i).value_or(Platform::Contact{list->contacts.at(i), {}, {}, {}, {}, {}}));
        reply(contacts, std::nullopt);
    }).detach();
}

void SimulatedBlockList::answerLater(Call call, std::function<std::optional<Platform::Error>(SimulatedBlockList&)> work,
                                     Reply reply)
{
    std::thread([self = shared_from_this(), call, work = std::move(work), reply = std::move(reply)] {
        // Decided before the work starts, so a call that has to fail leaves the file untouched.
        const bool fail = self->m_controls.enter(call);
        reply(fail ? std::optional(error(unwritable, QStringLiteral("the block list failed"))) : work(*self));
    }).detach();
}

void SimulatedBlockList::addHandle(const Platform::BlockedHandle& handle, Reply reply)
{
    // The handle is copied into the closure, because the caller's reference may be gone when the
    // thread runs. Errors from block, such as an invalid value, arrive through the reply.
    answerLater(Call::addHandle, [handle](SimulatedBlockList& self) { return self.block(handle); }, std::move(reply));
}

void SimulatedBlockList::addContact(const Platform::Contact& contact, Reply reply)
{
    // Only the identifier is copied, as it is all the list stores of a contact.
    answerLater(
        Call::addContact, [id = contact.identifier](SimulatedBlockList& self) { return self.blockContact(id); },
        std::move(reply));
}

void SimulatedBlockList::removeHandle(const Platform::BlockedHandle& handle, Reply reply)
{
    answerLater(Call::removeHandle, [handle](SimulatedBlockList& self) { return self.unblock(handle); }, std::move(reply));
}

void SimulatedBlockList::removeContact(const Platform::Contact& contact, Reply reply)
{
    // The identifier is enough, so a bare contact from blockedContacts can be passed in to lift
    // its block.
    answerLater(
        Call::removeContact, [id = contact.identifier](SimulatedBlockList& self) { return self.unblockContact(id); },
        std::move(reply));
}

} // namespace Simulated
