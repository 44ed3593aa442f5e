#pragma once

#include "PlatformError.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// A contact of the user's contact store, as one record: the cards the store links into one
// person are unified before they are handed out.
struct Contact {
    QString identifier;
    QString givenName;
    QString middleName;
    QString familyName;
    QStringList phoneNumbers;    // as they were typed into the contact
    QStringList emailAddresses;

    bool operator==(const Contact&) const = default;
};
inline size_t qHash(const Contact& contact, size_t seed = 0)
{
    return qHashMulti(seed, contact.identifier, contact.givenName, contact.middleName, contact.familyName,
                      contact.phoneNumbers, contact.emailAddresses);
}

// A phone number the parser could read: its country and its national digits.
struct PhoneNumber {
    QString countryCode;     // the region, "US", "GB", …
    QString nationalNumber;  // digits only, without trunk prefix or calling code
    bool operator==(const PhoneNumber&) const = default;
};

// The user's contacts, the full-name formatter and the phone-number parser.
//
// Errors (domain "ContactStore"):
//   1 the store cannot be read
//   2 no contact has that identifier
class ContactStore {
public:
    static constexpr auto errorDomain = "ContactStore";
    enum ErrorCode { unreadable = 1, notFound = 2 };

    // The display style of formattedPhoneNumber: the national form for numbers of the device's
    // own country, the international form for the others.
    static constexpr int kDisplayStyle = 7;

    virtual ~ContactStore() = default;

    // ---- the store. Blocking: call it off the GUI thread. -------------------------------
    // The unified contact with that identifier.
    virtual std::optional<Contact> unifiedContact(const QString& identifier, Error* error) const = 0;
    // For each handle text (a phone number or an e-mail address), the contacts that hold it:
    // phone numbers compared as numbers, e-mail addresses without regard to case. Texts that
    // match no contact have no entry.
    virtual std::optional<QHash<QString, QList<Contact>>> contactsMatchingHandles(const QStringList& handles,
                                                                                  Error* error) const = 0;

    // ---- the full-name formatter --------------------------------------------------------
    // The contact's full name, or none when it has no name at all.
    virtual std::optional<QString> fullName(const Contact& contact) const = 0;

    // ---- the phone-number parser: deterministic, never fails loudly ---------------------
    // The country a number text most likely belongs to: the one its international calling code
    // names, else the device's own; none when neither is known.
    virtual std::optional<QString> bestGuessCountryCode(const QString& text) const = 0;
    // The number the text spells in that country, or none when it cannot be read as one.
    virtual std::optional<PhoneNumber> phoneNumber(const QString& text, const QString& countryCode) const = 0;
    // The number in a format style; none for a style the parser does not know.
    virtual std::optional<QString> formattedPhoneNumber(const PhoneNumber& number, int style) const = 0;
};

} // namespace Platform
