/*
 * Serves contacts from a JSON file through an indexed snapshot, which is shared between callers
 * and rebuilt when the file's stamp or the device region changes. The platform lookups go through
 * answer(), where m_controls can turn a call into a failure; allContacts, contactsWithIdentifiers
 * and putContacts use snapshot() directly. putContacts merges into the current snapshot and writes
 * the file, leaving the cache to notice the new stamp. m_mutex guards the cached snapshot and
 * region, and is taken inside the write locks, not the other way round.
 */
#include "SimulatedContactStore.h"

#include "StoredValue.h"

#include "MachineFile.h"
#include "SimulatedPhoneNumbers.h"
#include "StoreFile.h"

#include <QJsonArray>
#include <QSet>

namespace Simulated {

namespace {

const QString kContactsKey = QStringLiteral("contacts");
const QString kIdentifierKey = QStringLiteral("identifier");
const QString kGivenNameKey = QStringLiteral("givenName");
const QString kMiddleNameKey = QStringLiteral("middleName");
const QString kFamilyNameKey = QStringLiteral("familyName");
const QString kPhoneNumbersKey = QStringLiteral("phoneNumbers");
const QString kEmailAddressesKey = QStringLiteral("emailAddresses");
const QString kRegionCodeKey = QStringLiteral("RegionCode");

QString contactsFile(const Machine& machine)
{
    return machine.path(QStringLiteral("contacts.json"));
}

Platform::Error storeError(Platform::ContactStore::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Platform::ContactStore::errorDomain), code, message};
}

// A JSON array of strings, or none when it is something else.
std::optional<QStringList> stringList(const QJsonValue& value)
{
    // A missing key counts as an empty list, but a JSON null or a single text is refused.
    if (value.isUndefined())
        return QStringList();
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        // One item of another kind refuses the whole list, so that no number or address is dropped
        // silently.
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<Platform::Contact> contactFromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const auto text = [&](const QString& key) { return object.value(key).toString(); };
    const std::optional<QStringList> phones = stringList(object.value(kPhoneNumbersKey));
    const std::optional<QStringList> emails = stringList(object.value(kEmailAddressesKey));
    // Only the identifier has to be present as a string. Names are lenient: a missing or numeric
    // givenName reads as empty text. A value that is no object gives an empty one above, so the
    // lookups before this check still work.
    if (!value.isObject() || !object.value(kIdentifierKey).isString() || !phones || !emails)
        return std::nullopt;
    return Platform::Contact{text(kIdentifierKey), text(kGivenNameKey), text(kMiddleNameKey), text(kFamilyNameKey),
                             *phones, *emails};
}

// putContacts() rewrites the whole store through this, so a new field has to be added both here
// and in contactFromJson(), or the next write loses it.
QJsonObject contactToJson(const Platform::Contact& contact)
{
    return {{kIdentifierKey, contact.identifier},
            {kGivenNameKey, contact.givenName},
            {kMiddleNameKey, contact.middleName},
            {kFamilyNameKey, contact.familyName},
            {kPhoneNumbersKey, QJsonArray::fromStringList(contact.phoneNumbers)},
            {kEmailAddressesKey, QJsonArray::fromStringList(contact.emailAddresses)}};
}

} // namespace

// One reading of the file, with the indexes the lookups use.
struct SimulatedContactStore::Snapshot {
    JsonStateFile::Stamp stamp;
    QString region;  // the phone index is keyed for it
    // Both indexes hold positions in this list, so it must not be reordered once they are built.
    QList<Platform::Contact> contacts;
    QHash<QString, qsizetype> byIdentifier;
    QHash<QString, QList<qsizetype>> byHandle;  // e-mail address in lower case, or phone match key
};

SimulatedContactStore::SimulatedContactStore(Machine machine) : m_machine(std::move(machine)) {}

bool SimulatedContactStore::isValid(const Platform::Contact& contact, QString* error)
{
    // Trimmed only for the test. The identifier is kept as given, so "a" and "a " are two
    // contacts. The error pointer is written without a check and must not be null.
    if (contact.identifier.trimmed().isEmpty()) {
        *error = QStringLiteral("a contact needs an identifier");
        return false;
    }
    QStringList texts{contact.identifier, contact.givenName, contact.middleName, contact.familyName};
    texts << contact.phoneNumbers << contact.emailAddresses;
    for (const QString& text : std::as_const(texts)) {
        if (JsonStateFile::containsControlCharacters(text)) {
            *error = QStringLiteral("contact texts cannot hold control characters");
            return false;
        }
    }
    return true;
}

QString SimulatedContactStore::deviceRegion() const
{
    // With m_mutex held. A parser reads every number of a list: the file is looked at again only
    // after a while, not for each number.
    constexpr qint64 kRegionCheckMs = 100;
    // The timer is invalid until its first start, so the first call always looks at the file.
    // Later a change can go unseen for up to 100 ms: one made 40 ms after a check is found by the
    // first call at least 60 ms later.
    if (m_regionChecked.isValid() && m_regionChecked.elapsed() < kRegionCheckMs)
        return m_region;
    m_regionChecked.start();
    const JsonStateFile::Stamp stamp = JsonStateFile::stamp(m_machine.deviceFile());
    // The device file is parsed only when its stamp has moved; otherwise the cached region stands.
    if (!(stamp == m_regionStamp)) {
        m_regionStamp = stamp;
        m_region = StoredValue::text(
            StoreFile(m_machine.deviceFile(), StoreFile::Root::Dictionary).readOrEmpty().toMap().value(kRegionCodeKey),
            QString(), m_machine.deviceFile(), kRegionCodeKey);
    }
    return m_region;
}

std::shared_ptr<const SimulatedContactStore::Snapshot> SimulatedContactStore::snapshot(QString* error) const
{
    QMutexLocker lock(&m_mutex);
    const QString path = contactsFile(m_machine);
    // Taken before the file is read. If the file changes in between, the snapshot carries the
    // older stamp and the next call reads again; the other order would keep old contents under the
    // new stamp.
    const JsonStateFile::Stamp stamp = JsonStateFile::stamp(path);
    const QString region = deviceRegion();
    // The region counts as well, because the phone keys were made for it and would no longer fit
    // the handles looked up.
    if (m_snapshot && m_snapshot->stamp == stamp && m_snapshot->region == region)
        return m_snapshot;

    const std::optional<QJsonObject> stored = JsonStateFile::read(path, error);
    // An older snapshot stays cached but is not handed out, so a file that cannot be read shows as
    // an error and not as stale contacts.
    if (!stored)
        return nullptr;
    auto made = std::make_shared<Snapshot>();
    made->stamp = stamp;
    made->region = region;
    const QJsonValue contacts = stored->value(kContactsKey);
    // A file without the key is an empty store; only a value of another kind is an error.
    if (!contacts.isUndefined() && !contacts.isArray()) {
        *error = QStringLiteral("%1 holds no contact list").arg(path);
        return nullptr;
    }
    for (const QJsonValue& value : contacts.toArray()) {
        std::optional<Platform::Contact> contact = contactFromJson(value);
        QString invalid;
        // A bad entry or a repeated identifier refuses the whole file. Skipping it would let
        // putContacts() write the list back without that contact.
        if (!contact || !isValid(*contact, &invalid) || made->byIdentifier.contains(contact->identifier)) {
            *error = QStringLiteral("%1 holds a contact that is not valid").arg(path);
            return nullptr;
        }
        // The size before the append is the position the contact is about to get. The append comes
        // last because it moves the contact, which the loops still read.
        const qsizetype index = made->contacts.size();
        made->byIdentifier.insert(contact->identifier, index);
        for (const QString& email : std::as_const(contact->emailAddresses))
            made->byHandle[email.toLower()].append(index);
        for (const QString& phone : std::as_const(contact->phoneNumbers)) {
            const QString key = PhoneNumbers::matchKey(phone, region);
            // A number without a match key stays in the contact but cannot be found by handle.
            if (!key.isEmpty())
                made->byHandle[key].append(index);
        }
        made->contacts.append(std::move(*contact));
    }
    // The cached snapshot is replaced, not changed, so callers still using the earlier one without
    // the lock keep a consistent view.
    m_snapshot = made;
    return made;
}

std::shared_ptr<const SimulatedContactStore::Snapshot> SimulatedContactStore::answer(Call call, Platform::Error* error) const
{
    // A simulated failure returns before the file is looked at and carries the same code as an
    // unreadable file.
    if (m_controls.enter(call)) {
        *error = storeError(Platform::ContactStore::unreadable, QStringLiteral("the contact store failed"));
        return nullptr;
    }
    QString reason;
    std::shared_ptr<const Snapshot> contacts = snapshot(&reason);
    if (!contacts)
        *error = storeError(Platform::ContactStore::unreadable, reason);
    return contacts;
}

std::optional<Platform::Contact> SimulatedContactStore::unifiedContact(const QString& identifier,
                                                                       Platform::Error* error) const
{
    const std::shared_ptr<const Snapshot> contacts = answer(Call::unifiedContact, error);
    if (!contacts)
        return std::nullopt;
    const auto found = contacts->byIdentifier.constFind(identifier);
    // An unknown identifier is an error here, while contactsWithIdentifiers() reports it as an
    // empty entry.
    if (found == contacts->byIdentifier.cend()) {
        *error = storeError(Platform::ContactStore::notFound, QStringLiteral("no contact has the identifier %1").arg(identifier));
        return std::nullopt;
    }
    return contacts->contacts.at(*found);
}

std::optional<QHash<QString, QList<Platform::Contact>>>
SimulatedContactStore::contactsMatchingHandles(const QStringList& handles, Platform::Error* error) const
{
    const std::shared_ptr<const Snapshot> contacts = answer(Call::contactsMatchingHandles, error);
    if (!contacts)
        return std::nullopt;
    QHash<QString, QList<Platform::Contact>> matches;
    for (const QString& handle : handles) {
        // The key has to be formed as snapshot() formed it: lower case for an address, and for a
        // number the region of the snapshot, not the one the device has by now.
        const QString key = handle.contains(QLatin1Char('@')) ? handle.toLower()
                                                              : PhoneNumbers::matchKey(handle, contacts->region);
        QList<qsizetype> indexes = contacts->byHandle.value(key);
        // A handle without a match gets no entry in the result, not an empty list.
        if (key.isEmpty() || indexes.isEmpty())
            continue;
        // A contact holding the number twice is one match.
        std::sort(indexes.begin(), indexes.end());
        // unique() drops only equal neighbours, hence the sort before it: [0, 2, 2] becomes [0,
        // 2]. The matches also come out in the order of the store.
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        // Filed under the handle as the caller wrote it, so two spellings of one number each get
        // their own entry.
        QList<Platform::Contact>& list = matches[handle];
        for (const qsizetype index : std::as_const(indexes))
            list.append(contacts->contacts.at(index));
    }
    return matches;
}

std::optional<QString> SimulatedContactStore::fullName(const Platform::Contact& contact) const
{
    QStringList parts;
    for (const QString& part : {contact.givenName, contact.middleName, contact.familyName}) {
        // Blank parts are left out so that no double space appears: " Ann ", "" and "Lee" give
        // "Ann Lee".
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    // A contact with only blank names has no full name, which differs from an empty one.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> SimulatedContactStore::bestGuessCountryCode(const QString& text) const
{
    // deviceRegion() may refresh the cached region and timer, so it needs the lock.
    QMutexLocker lock(&m_mutex);
    return PhoneNumbers::bestGuessCountryCode(text, deviceRegion());
}

std::optional<Platform::PhoneNumber> SimulatedContactStore::phoneNumber(const QString& text,
                                                                        const QString& countryCode) const
{
    // The country comes from the caller, so neither the device region nor the lock is needed.
    return PhoneNumbers::parse(text, countryCode);
}

std::optional<QString> SimulatedContactStore::formattedPhoneNumber(const Platform::PhoneNumber& number, int style) const
{
    QMutexLocker lock(&m_mutex);
    return PhoneNumbers::format(number, style, deviceRegion());
}

std::optional<QList<Platform::Contact>> SimulatedContactStore::allContacts(QString* error) const
{
    // Goes past answer(), so a failure set through m_controls does not reach this call.
    const std::shared_ptr<const Snapshot> contacts = snapshot(error);
    if (!contacts)
        return std::nullopt;
    return contacts->contacts;
}

std::optional<QList<std::optional<Platform::Contact>>>
SimulatedContactStore::contactsWithIdentifiers(const QStringList& identifiers, QString* error) const
{
    const std::shared_ptr<const Snapshot> contacts = snapshot(error);
    if (!contacts)
        return std::nullopt;
    QList<std::optional<Platform::Contact>> found;
    found.reserve(identifiers.size());
    for (const QString& identifier : identifiers) {
        const auto at = contacts->byIdentifier.constFind(identifier);
        // Each identifier gets one entry in the same position, empty when unknown: asking for a
        // known, an unknown and a known one gives three entries with the middle one empty.
        found.append(at == contacts->byIdentifier.cend() ? std::nullopt
                                                         : std::optional<Platform::Contact>(contacts->contacts.at(*at)));
    }
    return found;
}

bool SimulatedContactStore::putContacts(const QList<Platform::Contact>& contacts, QString* error)
{
    // The whole list is checked before anything is locked or read, so one invalid contact refuses
    // the call with nothing written.
    for (const Platform::Contact& contact : contacts) {
        if (!isValid(contact, error))
            return false;
    }
    // Both locks are held from the reading to the writing, or a change made in between by another
    // writer would be lost. m_mutex is not taken here, because snapshot() takes it itself.
    QMutexLocker lock(&m_writeMutex);
    FileLock fileLock(contactsFile(m_machine));
    if (const std::optional<QString> failure = fileLock.acquire()) {
        *error = *failure;
        return false;
    }
    // Written from what could be read, so that a file that cannot be read is never replaced.
    const std::shared_ptr<const Snapshot> current = snapshot(error);
    if (!current)
        return false;
    // Copies, since the snapshot is shared with readers and must stay as it is.
    QList<Platform::Contact> merged = current->contacts;
    QHash<QString, qsizetype> positions = current->byIdentifier;
    for (const Platform::Contact& contact : contacts) {
        const auto at = positions.constFind(contact.identifier);
        if (at != positions.cend()) {
            // The stored contact is replaced as a whole and keeps its position; fields left empty
            // in the new one are not filled from the old.
            merged[*at] = contact;
        } else {
            // Recorded at once, so an identifier that comes twice in the argument ends as one
            // contact with the later values. With three stored, the first goes to position 3 and
            // the second overwrites it there.
            positions.insert(contact.identifier, merged.size());
            merged.append(contact);
        }
    }
    QJsonArray list;
    for (const Platform::Contact& contact : std::as_const(merged))
        list.append(contactToJson(contact));
    // The root object is built anew with the contact list as its only key.
    return JsonStateFile::write(contactsFile(m_machine), QJsonObject{{kContactsKey, list}}, error);
}

} // namespace Simulated
