/*
 * Builds, hashes and describes the entries that the person lists show and the selection stores. An
 * entry made from a contact keeps that contact beside the handles derived from it, and all three
 * parts take part in the hash.
 */
#include "SettingsPersonEntry.h"

#include "ContactLookup.h"

#include <QStringList>

size_t qHash(const SettingsPersonEntry& entry, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // The presence flags and the handle count are hashed too, so a missing name and an empty one
    // feed the hash differently. Equal entries must hash equal, or a QSet of entries would miss
    // them.
    seed = combine(seed, entry.name.has_value());
    if (entry.name)
        seed = combine(seed, *entry.name);
    seed = combine(seed, entry.contact.has_value());
    if (entry.contact)
        seed = combine(seed, Platform::qHash(*entry.contact));
    seed = combine(seed, entry.handles.size());
    for (const SettingsPersonHandle& handle : entry.handles) {
        seed = combine(seed, handle.value);
        seed = combine(seed, handle.formattedValue);
        seed = combine(seed, std::uint8_t(handle.type));
    }
    return seed;
}

QString SettingsPersonEntry::description() const
{
    QStringList handleTexts;
    for (const SettingsPersonHandle& handle : handles)
        handleTexts.append(handle.description());
    // One arg() call fills all the places in a single pass, so a "%2" inside a name stays as it
    // is.
    return QStringLiteral("SettingsPersonEntry(name: %1, contact: %2, handles: [%3])")
        .arg(name ? *name : QStringLiteral("none"), contact ? contact->identifier : QStringLiteral("none"),
             handleTexts.join(QLatin1String(", ")));
}

SettingsPersonEntry SettingsPersonEntry::fromContact(const Platform::Contact& contact, const Platform::ContactStore& store)
{
    SettingsPersonEntry entry;
    entry.name = store.fullName(contact);
    // Two numbers and one address, for instance, give three handles: phone, phone, email.
    entry.handles.reserve(contact.phoneNumbers.size() + contact.emailAddresses.size());
    for (const QString& number : contact.phoneNumbers)
        entry.handles.append({number, ContactLookup::formattedPhoneNumber(number, store), SettingsPersonHandle::HandleType::phone});
    for (const QString& address : contact.emailAddresses)
        entry.handles.append({address, address, SettingsPersonHandle::HandleType::email});
    entry.contact = contact;
    return entry;
}
