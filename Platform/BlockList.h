#pragma once

#include "ContactStore.h"
#include "PlatformError.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Platform {

// A communication handle on the block list: a phone number, an e-mail address or an address of
// another kind, as it was typed when it was blocked.
struct BlockedHandle {
    enum class Kind { phoneNumber, emailAddress, other };
    Kind kind = Kind::phoneNumber;
    QString value;
    bool operator==(const BlockedHandle&) const = default;
};

// The communication block list: handles and contacts whose calls and messages are refused.
// After every change (made here or by any other process of the machine) the block list posts
// kRulesChangedNotification on the in-process notification center.
//
// Errors (domain "BlockList"):
//   1 the block list cannot be read (nothing is written over a list that cannot be read)
//   2 the block list cannot be written
//   3 removing a handle or contact that is not blocked
//   4 blocking a contact the contact store does not know, or a handle that is no address
class BlockList {
public:
    static constexpr auto errorDomain = "BlockList";
    enum ErrorCode { unreadable = 1, unwritable = 2, notBlocked = 3, invalid = 4 };

    static inline const QString kRulesChangedNotification = QStringLiteral("TelvaroPrivacyRulesDidChangeNotification");

    // Called once, on a worker thread, with the error or none.
    using Reply = std::function<void(std::optional<Error> error)>;
    // Called once, on a worker thread, with the blocked contacts or the error.
    using ContactsReply = std::function<void(std::optional<QList<Contact>> contacts, std::optional<Error> error)>;

    virtual ~BlockList() = default;

    // The blocked handles. Blocking: call it off the GUI thread.
    virtual std::optional<QList<BlockedHandle>> blockedHandles(Error* error) const = 0;
    // The blocked contacts, as the contact store holds them; a blocked contact the store no
    // longer knows comes with its identifier only. Answers later.
    virtual void blockedContacts(ContactsReply reply) const = 0;

    // Each answers later.
    virtual void addHandle(const BlockedHandle& handle, Reply reply) = 0;
    virtual void addContact(const Contact& contact, Reply reply) = 0;
    virtual void removeHandle(const BlockedHandle& handle, Reply reply) = 0;
    virtual void removeContact(const Contact& contact, Reply reply) = 0;
};

} // namespace Platform
