#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "JsonStateFile.h"
#include "Machine.h"
#include "SimulatedCallControls.h"
#include "Platform/ContactStore.h"

#include <QElapsedTimer>
#include <QMutex>

#include <memory>

namespace Simulated {

// The user's contacts in the machine's contacts.json:
// { "version": 1, "contacts": [ { "identifier", "givenName", "middleName", "familyName",
//   "phoneNumbers": [ … ], "emailAddresses": [ … ] } ] }.
// Phone numbers are read and formatted for the machine's region code (device.plist, looked at
// again at most every 100 ms). The contacts file is parsed again only when it changed.
class SENTIVA_SIMULATED_EXPORT SimulatedContactStore final : public Platform::ContactStore {
public:
    enum class Call : quint8 { unifiedContact, contactsMatchingHandles };

    explicit SimulatedContactStore(Machine machine);

    std::optional<Platform::Contact> unifiedContact(const QString& identifier, Platform::Error* error) const override;
    std::optional<QHash<QString, QList<Platform::Contact>>> contactsMatchingHandles(const QStringList& handles,
                                                                                    Platform::Error* error) const override;
    std::optional<QString> fullName(const Platform::Contact& contact) const override;
    std::optional<QString> bestGuessCountryCode(const QString& text) const override;
    std::optional<Platform::PhoneNumber> phoneNumber(const QString& text, const QString& countryCode) const override;
    std::optional<QString> formattedPhoneNumber(const Platform::PhoneNumber& number, int style) const override;

    // ---- what the machine's own tools do ------------------------------------------------
    // Every contact in the file's order; none (and why) when the file cannot be read.
    std::optional<QList<Platform::Contact>> allContacts(QString* error) const;
    // The contacts with those identifiers, in that order; none for an identifier no contact has.
    std::optional<QList<std::optional<Platform::Contact>>> contactsWithIdentifiers(const QStringList& identifiers,
                                                                                  QString* error) const;
    // Adds the contacts, each replacing the one with its identifier. Refused (with the reason)
    // when a contact is not valid or the file cannot be read or written.
    bool putContacts(const QList<Platform::Contact>& contacts, QString* error);
    // A contact the store can hold: an identifier, and no control character in any of its texts.
    static bool isValid(const Platform::Contact& contact, QString* error);

    // ---- test controls ------------------------------------------------------------------
    SimulatedCallControls<Call>& controls() const { return m_controls; }

private:
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot(QString* error) const;
    // What a call of the platform's reads: the contacts, or none (and the error) when the call is
    // to fail or the file cannot be read.
    std::shared_ptr<const Snapshot> answer(Call call, Platform::Error* error) const;
    QString deviceRegion() const;

    Machine m_machine;
    mutable QMutex m_mutex;       // the cached reading and region
    QMutex m_writeMutex;          // one change of the file at a time
    mutable std::shared_ptr<const Snapshot> m_snapshot;
    mutable QElapsedTimer m_regionChecked;
    mutable JsonStateFile::Stamp m_regionStamp;
    mutable QString m_region;
    mutable SimulatedCallControls<Call> m_controls;
};

} // namespace Simulated
