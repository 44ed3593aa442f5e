#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "SimulatedCallControls.h"
#include "Platform/BlockList.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>

namespace Platform {
class NotificationCenter;
}

namespace Simulated {

class SimulatedContactStore;
class SimulatedNotificationCenter;

// The block list in the machine's blocklist.json:
// { "version": 1, "handles": [ { "kind": "phone"|"email"|"other", "value": … } ],
//   "contacts": [ contact identifier, … ] }.
// Every change posts kMachineRulesChanged on the machine-wide system center; in each process the
// block list passes it on as Platform::BlockList::kRulesChangedNotification on the in-process
// center. Answers that come later come on a thread of their own.
class SENTIVA_SIMULATED_EXPORT SimulatedBlockList final : public Platform::BlockList, public std::enable_shared_from_this<SimulatedBlockList> {
public:
    enum class Call : quint8 { blockedHandles, blockedContacts, addHandle, addContact, removeHandle, removeContact };
    using Kind = Platform::BlockedHandle::Kind;

    static inline const QString kMachineRulesChanged = QStringLiteral("com.orvane.telvaro.privacyrules.changed");

    SimulatedBlockList(Machine machine, std::shared_ptr<SimulatedContactStore> contacts,
                       std::shared_ptr<SimulatedNotificationCenter> systemCenter,
                       std::shared_ptr<Platform::NotificationCenter> localCenter);
    ~SimulatedBlockList() override;

    std::optional<QList<Platform::BlockedHandle>> blockedHandles(Platform::Error* error) const override;
    void blockedContacts(ContactsReply reply) const override;
    void addHandle(const Platform::BlockedHandle& handle, Reply reply) override;
    void addContact(const Platform::Contact& contact, Reply reply) override;
    void removeHandle(const Platform::BlockedHandle& handle, Reply reply) override;
    void removeContact(const Platform::Contact& contact, Reply reply) override;

    // ---- what the machine's own tools do (blocking) -------------------------------------
    struct Stored {
        QList<Platform::BlockedHandle> handles;
        QStringList contacts;  // identifiers
    };
    // The list as stored; none (and why) when the file cannot be read.
    std::optional<Stored> stored(QString* error) const;
    // Each change is refused with an error when the file cannot be read or written, the handle
    // is no address or the contact unknown (blocking), or it is not blocked (unblocking).
    // Blocking what is blocked already changes nothing and succeeds.
    std::optional<Platform::Error> block(const Platform::BlockedHandle& handle);
    std::optional<Platform::Error> blockContact(const QString& identifier);
    std::optional<Platform::Error> unblock(const Platform::BlockedHandle& handle);
    std::optional<Platform::Error> unblockContact(const QString& identifier);

    // "phone", "email", "other"; none for another word.
    static QString kindWord(Kind kind);
    static std::optional<Kind> kindOfWord(const QString& word);

    // ---- test controls ------------------------------------------------------------------
    SimulatedCallControls<Call>& controls() const { return m_controls; }

private:
    // Reads, lets the change edit the list, and writes it back when the change says so.
    std::optional<Platform::Error> change(const std::function<std::optional<Platform::Error>(Stored&, bool* changed)>& edit);
    void answerLater(Call call, std::function<std::optional<Platform::Error>(SimulatedBlockList&)> work, Reply reply);

    Machine m_machine;
    std::shared_ptr<SimulatedContactStore> m_contacts;
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;
    std::unique_ptr<QObject> m_relay;  // the registration that passes changes on lives as long as it
    QMutex m_writeMutex;
    mutable SimulatedCallControls<Call> m_controls;
};

} // namespace Simulated
