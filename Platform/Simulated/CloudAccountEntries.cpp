/*
 * Translates between the variant maps the accounts are stored in and typed values, and finds
 * accounts in their list. Callers pass in the state, list or entry to work on; nothing is
 * remembered between calls but a constant list of names. Values of an unexpected kind are met in
 * two ways: the readers that take a `where` go through StoredValue, while the searches and the
 * device reader treat such a value as missing. Two further checks turn an unexpected kind into a
 * sentence for the caller to show.
 */
#include "CloudAccountEntries.h"

#include "StoredValue.h"

namespace Simulated::CloudAccountEntries {

namespace {

// What a stored value is, for a line saying an entry is not what the file should hold.
QString kindOfValue(const QVariant& value)
{
    using StoredValue::Kind;
    // The first kind that matches names the value. Data and dates are not among these kinds, so
    // they are told by their type id afterwards.
    for (const Kind kind : {Kind::Dictionary, Kind::List, Kind::Text, Kind::Boolean, Kind::Integer, Kind::Real}) {
        if (StoredValue::isOfKind(value, kind))
            return StoredValue::kindName(kind);
    }
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("data");
    if (value.typeId() == QMetaType::QDateTime)
        return QStringLiteral("a date");
    return QStringLiteral("another kind of value");
}

} // namespace

std::optional<Platform::Account> toAccount(const QVariant& value, const QString& where)
{
    const std::optional<QVariantMap> entry = StoredValue::dictionary(value, where, QStringLiteral("an entry of Accounts"));
    // Only an entry that is no dictionary gives no account. Trouble with a single field leaves the
    // account standing with a fallback in that field.
    if (!entry)
        return std::nullopt;
    const auto text = [&](const QString& key) { return StoredValue::text(entry->value(key), QString(), where, key); };
    Platform::Account account;
    account.identifier = text(SimulatedCloudAccounts::kIdentifierKey);
    account.accountTypeIdentifier = text(SimulatedCloudAccounts::kTypeKey);
    account.username = text(SimulatedCloudAccounts::kNameKey);
    // Properties that are no dictionary become an empty map, so callers can look keys up without a
    // check.
    account.properties = StoredValue::dictionary(entry->value(SimulatedCloudAccounts::kPropertiesKey), where,
                                                 SimulatedCloudAccounts::kPropertiesKey)
                             .value_or(QVariantMap());
    return account;
}

QVariantList accountsOf(const QVariantMap& state)
{
    // A list of another kind holds no account (said where it is reported: analytics show, unnamedAccount).
    const QVariant accounts = state.value(SimulatedCloudAccounts::kAccountsKey);
    // A missing or unsuitable value gives an empty list, so callers can loop over the result at
    // once.
    return StoredValue::isOfKind(accounts, StoredValue::Kind::List) ? accounts.toList() : QVariantList();
}

qsizetype indexOf(const QVariantList& accounts, const QString& key, const QString& value, bool inProperties)
{
    // The scan runs from the front, so of several accounts with the same value the first is found.
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // An entry that is no dictionary turns into an empty map and matches nothing, yet still
        // counts, so the index returned fits the caller's list.
        const QVariantMap entry = accounts.at(i).toMap();
        const QVariantMap holder = inProperties ? entry.value(SimulatedCloudAccounts::kPropertiesKey).toMap() : entry;
        const QVariant found = holder.value(key);
        // The type is checked before the text because toString also converts: a stored number 42
        // would match "42", and a missing key would match an empty text.
        if (found.typeId() == QMetaType::QString && found.toString() == value)
            return i;
    }
    return -1;
}

std::optional<QString> unnamedAccount(const QVariantList& accounts)
{
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        const QVariant& entry = accounts.at(i);
        // Positions are told from one, not zero: data in the third place reads "account 3 of
        // Accounts is data, not a dictionary".
        if (!StoredValue::isOfKind(entry, StoredValue::Kind::Dictionary))
            return QStringLiteral("account %1 of %2 is %3, not a dictionary")
                .arg(i + 1)
                .arg(SimulatedCloudAccounts::kAccountsKey, kindOfValue(entry));
        const QVariant name = entry.toMap().value(SimulatedCloudAccounts::kNameKey);
        // A missing name is told apart from one of the wrong kind, since an invalid value has no
        // kind worth naming.
        if (!name.isValid())
            return QStringLiteral("account %1 of %2 has no %3").arg(i + 1).arg(SimulatedCloudAccounts::kAccountsKey,
                                                                            SimulatedCloudAccounts::kNameKey);
        if (!StoredValue::isOfKind(name, StoredValue::Kind::Text))
            return QStringLiteral("the %1 of account %2 of %3 is %4, not a text")
                .arg(SimulatedCloudAccounts::kNameKey)
                .arg(i + 1)
                .arg(SimulatedCloudAccounts::kAccountsKey, kindOfValue(name));
    }
    return std::nullopt;
}

std::optional<QString> accountsOfAnotherKind(const QVariantMap& state)
{
    const QVariant accounts = state.value(SimulatedCloudAccounts::kAccountsKey);
    // A state without the key is in order: it simply has no accounts yet.
    if (!accounts.isValid() || StoredValue::isOfKind(accounts, StoredValue::Kind::List))
        return std::nullopt;
    return QStringLiteral("%1 is %2, not an array").arg(SimulatedCloudAccounts::kAccountsKey, kindOfValue(accounts));
}

qsizetype indexOfDirectoryID(const QVariantList& accounts, const QString& alternateDirectoryID)
{
    // The identifier is looked up in the account's properties, not at the top of its entry, hence
    // the true.
    return indexOf(accounts, QString::fromLatin1(Platform::Account::alternateDirectoryIDProperty), alternateDirectoryID, true);
}

QVariantMap userInformationOf(const QVariantMap& entry, const QString& where)
{
    return StoredValue::dictionary(entry.value(SimulatedCloudAccounts::kUserInformationKey), where,
                                   SimulatedCloudAccounts::kUserInformationKey)
        .value_or(QVariantMap());
}

qint64 securityLevelOf(const QVariantMap& entry, const QString& where)
{
    // User information that is missing reads as an empty map, so the level falls back to 0 by the
    // same way as a missing level.
    return StoredValue::integer(userInformationOf(entry, where).value(SimulatedCloudAccounts::kSecurityLevelKey), 0, where,
                                SimulatedCloudAccounts::kSecurityLevelKey);
}

std::optional<QStringList> dataclassesOf(const QVariantMap& entry, const QString& where)
{
    const QVariant value = entry.value(SimulatedCloudAccounts::kDataclassesKey);
    // A missing key is an empty list, while a value of another kind gives none, so callers can
    // tell "no data classes" from "not readable".
    if (!value.isValid())
        return QStringList();
    return StoredValue::texts(value, where, SimulatedCloudAccounts::kDataclassesKey);
}

void putConfigurationValue(QVariantMap& entry, const QString& identifier, const QVariant& value)
{
    // toMap gives a copy, so the changed map has to be put back into the entry below. A missing
    // configuration starts as an empty map, and an identifier already present has its value
    // replaced.
    QVariantMap configuration = entry.value(SimulatedCloudAccounts::kConfigurationKey).toMap();
    configuration.insert(identifier, value);
    entry.insert(SimulatedCloudAccounts::kConfigurationKey, configuration);
}

const QStringList& deviceListAnswerNames()
{
    // The order matters: deviceListAnswer casts a position in this list to the enumeration, so
    // "never" stands for the enumerator of value 2. Change the two together.
    static const QStringList names{QStringLiteral("answer"), QStringLiteral("error"), QStringLiteral("never"),
                                   QStringLiteral("no-controller")};
    return names;
}

SimulatedCloudAccounts::DeviceListAnswer deviceListAnswer(const QVariantMap& state)
{
    const qsizetype index = deviceListAnswerNames().indexOf(state.value(SimulatedCloudAccounts::kDeviceListKey).toString());
    // indexOf gives -1 for a missing or unknown name, which must not reach the cast.
    return index < 0 ? SimulatedCloudAccounts::DeviceListAnswer::answer : SimulatedCloudAccounts::DeviceListAnswer(index);
}

Platform::AccountDevice toDevice(const QVariantMap& entry)
{
    // A value that is not a string counts as absent and is not converted, so a version stored as a
    // number gives no version.
    const auto text = [&](const QString& key) -> std::optional<QString> {
        const QVariant value = entry.value(key);
        return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
    };
    const QVariant updated = entry.value(SimulatedCloudAccounts::kLastUpdatedKey);
    // The fields are matched by position, so the last update has to stay between the serial number
    // and the system's name.
    return {text(SimulatedCloudAccounts::kSerialNumberKey),
            updated.typeId() == QMetaType::QDateTime ? std::optional(updated.toDateTime()) : std::nullopt,
            text(SimulatedCloudAccounts::kOSNameKey), text(SimulatedCloudAccounts::kOSVersionKey)};
}

QVariantMap fromDevice(const Platform::AccountDevice& device)
{
    QVariantMap entry;
    // A field without a value leaves its key out altogether, which toDevice reads back as absent.
    if (device.serialNumber)
        entry.insert(SimulatedCloudAccounts::kSerialNumberKey, *device.serialNumber);
    if (device.operatingSystemName)
        entry.insert(SimulatedCloudAccounts::kOSNameKey, *device.operatingSystemName);
    if (device.operatingSystemVersion)
        entry.insert(SimulatedCloudAccounts::kOSVersionKey, *device.operatingSystemVersion);
    // The instant stays the same, but is stored in UTC: 14:00 at two hours ahead becomes 12:00.
    if (device.lastUpdated)
        entry.insert(SimulatedCloudAccounts::kLastUpdatedKey, device.lastUpdated->toUTC());
    return entry;
}

} // namespace Simulated::CloudAccountEntries
