#pragma once

#include "SimulatedCloudAccounts.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace Simulated::CloudAccountEntries {

// The accounts of accounts.plist as the store keeps them: one dictionary an account, under the
// keys SimulatedCloudAccounts names, in the list under "Accounts".

// An account entry read as its kinds (an entry or a value of another kind said, StoredValue, under
// `where`); none for an entry that is no dictionary.
std::optional<Platform::Account> toAccount(const QVariant& entry, const QString& where);
QVariantList accountsOf(const QVariantMap& state);
// The index of the account whose key (in its "Properties" when inProperties) holds that text; -1
// when none does.
qsizetype indexOf(const QVariantList& accounts, const QString& key, const QString& value, bool inProperties);
qsizetype indexOfDirectoryID(const QVariantList& accounts, const QString& alternateDirectoryID);
// The first account that cannot be looked up by name (an entry that is no dictionary, or a name
// that is no text), said with what it is; none when every entry can be.
std::optional<QString> unnamedAccount(const QVariantList& accounts);
// What "Accounts" is when it is no list ("Accounts is a dictionary, not an array"); none when it is
// one or missing.
std::optional<QString> accountsOfAnotherKind(const QVariantMap& state);
// An account's user information ("UserInformation") and security level in it (0 when it has none);
// a value of another kind reads as none, logged and kept (StoredValue) under `where`.
QVariantMap userInformationOf(const QVariantMap& entry, const QString& where);
qint64 securityLevelOf(const QVariantMap& entry, const QString& where);
// An account's data classes ("Dataclasses"); none when they are of another kind (logged and kept).
std::optional<QStringList> dataclassesOf(const QVariantMap& entry, const QString& where);
void putConfigurationValue(QVariantMap& entry, const QString& identifier, const QVariant& value);

// How the server answers device-list requests ("DeviceList"; "answer" when missing or unknown).
const QStringList& deviceListAnswerNames();
SimulatedCloudAccounts::DeviceListAnswer deviceListAnswer(const QVariantMap& state);
// One of an account's "Devices", every field optional.
Platform::AccountDevice toDevice(const QVariantMap& entry);
QVariantMap fromDevice(const Platform::AccountDevice& device);

} // namespace Simulated::CloudAccountEntries
