#pragma once

#include "SettingsPersonHandle.h"
#include "Platform/ContactStore.h"

#include <QList>
#include <QMetaType>

#include <optional>

// One blocked person as the block-list page shows it: a blocked contact with its name and its
// phone numbers and e-mail addresses, or a bare blocked handle.
struct SettingsPersonEntry {
    std::optional<QString> name;               // the contact's full name; none for a bare handle
    std::optional<Platform::Contact> contact;  // none for a bare handle
    QList<SettingsPersonHandle> handles;       // phone numbers first, then e-mail addresses

    // Equal when name, contact and handles are.
    bool operator==(const SettingsPersonEntry&) const = default;

    // Listed among the named ("known") entries: the name is there and not empty.
    bool isKnown() const { return name && !name->isEmpty(); }
    // What the first handle holds, or none.
    const SettingsPersonHandle* firstHandle() const { return handles.isEmpty() ? nullptr : &handles.first(); }
    // For log lines.
    QString description() const;

    // The entry of a contact: its full name, its phone numbers (formatted) and e-mail addresses.
    // Asks the store's formatter and phone-number parser.
    static SettingsPersonEntry fromContact(const Platform::Contact& contact, const Platform::ContactStore& store);
};

// Over the presence and text of the name, the presence and hash of the contact, the number of
// handles and each handle's value, formatted value and type, in that order.
size_t qHash(const SettingsPersonEntry& entry, size_t seed = 0);

Q_DECLARE_METATYPE(SettingsPersonEntry)
