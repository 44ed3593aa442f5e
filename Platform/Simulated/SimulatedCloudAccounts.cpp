/*
 * Plays the account store, the account server and the data-protection lookup over a single state
 * file. Reads take a snapshot of the file and search its account list; changes go through a
 * read-edit-write step of the file, mostly by way of updateEntry and updateAccount, which find the
 * account by name. The file, its mutex and the one-time test answers live in Shared, which is also
 * handed to controllers and background work. The mutex is not recursive, so a method must let go
 * of it before calling another that locks, and callbacks to the caller run without it.
 */
#include "SimulatedCloudAccounts.h"

#include "CloudAccountEntries.h"
#include "CloudAccountServer.h"
#include "StoredValue.h"

#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

// These texts are the keys in the stored file, so changing one makes values already saved under it
// impossible to find.
const QString SimulatedCloudAccounts::kAccountsKey = QStringLiteral("Accounts");
const QString SimulatedCloudAccounts::kOfflineKey = QStringLiteral("Offline");
const QString SimulatedCloudAccounts::kNameKey = QStringLiteral("Name");
const QString SimulatedCloudAccounts::kIdentifierKey = QStringLiteral("Identifier");
const QString SimulatedCloudAccounts::kTypeKey = QStringLiteral("Type");
const QString SimulatedCloudAccounts::kPropertiesKey = QStringLiteral("Properties");
const QString SimulatedCloudAccounts::kUserInformationKey = QStringLiteral("UserInformation");
const QString SimulatedCloudAccounts::kUnderageKey = QStringLiteral("Underage");
const QString SimulatedCloudAccounts::kLegacyStudentKey = QStringLiteral("LegacyStudent");
const QString SimulatedCloudAccounts::kSecurityLevelKey = QStringLiteral("SecurityLevel");
const QString SimulatedCloudAccounts::kConfigurationKey = QStringLiteral("Configuration");
const QString SimulatedCloudAccounts::kNeedsToVerifyTermsKey = QStringLiteral("NeedsToVerifyTerms");
const QString SimulatedCloudAccounts::kDevicesKey = QStringLiteral("Devices");
const QString SimulatedCloudAccounts::kSerialNumberKey = QStringLiteral("SerialNumber");
const QString SimulatedCloudAccounts::kOSNameKey = QStringLiteral("OSName");
const QString SimulatedCloudAccounts::kOSVersionKey = QStringLiteral("OSVersion");
const QString SimulatedCloudAccounts::kLastUpdatedKey = QStringLiteral("LastUpdated");
const QString SimulatedCloudAccounts::kDeviceListKey = QStringLiteral("DeviceList");
const QString SimulatedCloudAccounts::kDataclassesKey = QStringLiteral("Dataclasses");
const QString SimulatedCloudAccounts::kDataProtectionKey = QStringLiteral("DataProtection");

using namespace CloudAccountEntries;
using Platform::AccountAuthenticationError;

namespace {

// The account types this store knows.
const QStringList& knownAccountTypes()
{
    static const QStringList types{QString::fromLatin1(Platform::kAccountTypeNimbra)};
    return types;
}

} // namespace

// Shared is held by pointer so that controllers and running authentications can keep using the
// file and mutex after this object is gone.
SimulatedCloudAccounts::SimulatedCloudAccounts(const Machine& machine)
    : m_shared(std::make_shared<Shared>(machine.path(QStringLiteral("accounts.plist"))))
{
}

Platform::AccountStore::Answer<Platform::AccountType> SimulatedCloudAccounts::accountTypeWithIdentifier(
    const QString& identifier) const
{
    // An unknown type is answered with neither a type nor an error, so callers must check for both
    // being absent.
    if (!knownAccountTypes().contains(identifier))
        return {};
    return {Platform::AccountType{identifier}, std::nullopt};
}

// The completion runs on a pool thread, not on the caller's. The object must be owned by a
// shared_ptr, since shared_from_this throws otherwise.
void SimulatedCloudAccounts::requestAccountType(const QString& identifier,
                                                std::function<void(Answer<Platform::AccountType>)> completion)
{
    // The store lives while an answer is under way.
    QThreadPool::globalInstance()->start([self = shared_from_this(), identifier, completion = std::move(completion)] {
        completion(self->accountTypeWithIdentifier(identifier));
    });
}

void SimulatedCloudAccounts::requestAccounts(const Platform::AccountType& type,
                                             std::function<void(Answer<QList<Platform::Account>>)> completion)
{
    // The lookup has returned and released the mutex by the time the completion runs, so the
    // completion may call the store again.
    QThreadPool::globalInstance()->start([self = shared_from_this(), type, completion = std::move(completion)] {
        completion(self->accountsWithAccountType(type));
    });
}

Platform::AccountStore::Answer<QList<Platform::Account>> SimulatedCloudAccounts::accountsWithAccountType(
    const Platform::AccountType& type) const
{
    QMutexLocker lock(&m_shared->mutex);
    const StateFile::Contents contents = m_shared->file.read();
    // An unreadable file is an error, which keeps it distinct from a readable file that has no
    // account of this type.
    if (contents.error)
        return {std::nullopt, Platform::Error{QString::fromLatin1(errorDomain), unavailable, *contents.error}};
    QList<Platform::Account> accounts;
    for (const QVariant& entry : accountsOf(contents.values)) {
        // An entry that cannot be turned into an account is left out; the rest of the list is
        // still answered.
        const std::optional<Platform::Account> account = toAccount(entry, contents.path);
        if (account && account->accountTypeIdentifier == type.identifier)
            accounts.append(*account);
    }
    return {accounts, std::nullopt};
}

std::shared_ptr<Platform::AccountAuthenticationController> SimulatedCloudAccounts::makeController()
{
    // A file that cannot be read does not count as the no-controller setting: a controller is
    // still made. state() has released the mutex before makeController is called.
    if (const std::optional<QVariantMap> stored = state(); stored && deviceListAnswer(*stored) == DeviceListAnswer::noController)
        return nullptr;
    return CloudAccountServer::makeController(m_shared);
}

std::optional<Platform::AuthenticationAccount> SimulatedCloudAccounts::authenticationAccount(
    const QString& alternateDirectoryID) const
{
    {
        // The block ends the lock before state() takes the same mutex; without it this call would
        // deadlock. std::exchange reads and clears the flag in one step, so the empty answer is
        // used once.
        QMutexLocker lock(&m_shared->mutex);
        if (std::exchange(m_shared->nothingForAuthenticationAccount, false))
            return std::nullopt;
    }
    const std::optional<QVariantMap> stored = state();
    if (!stored)
        return std::nullopt;
    const QVariantList accounts = accountsOf(*stored);
    const qsizetype index = indexOfDirectoryID(accounts, alternateDirectoryID);
    if (index < 0)
        return std::nullopt;
    // The identifier is handed back as the caller gave it, and false is the fallback for the terms
    // flag.
    return Platform::AuthenticationAccount{alternateDirectoryID,
                                           StoredValue::boolean(accounts.at(index).toMap().value(kNeedsToVerifyTermsKey), false,
                                                                m_shared->file.path(), kNeedsToVerifyTermsKey)};
}

// 0 stands for an unreadable file as well as for an unknown account, so a caller cannot tell the
// two apart from the result.
qint64 SimulatedCloudAccounts::securityLevel(const Platform::AuthenticationAccount& account) const
{
    const std::optional<QVariantMap> stored = state();
    if (!stored)
        return 0;
    const QVariantList accounts = accountsOf(*stored);
    const qsizetype index = indexOfDirectoryID(accounts, account.alternateDirectoryID);
    if (index < 0)
        return 0;
    return securityLevelOf(accounts.at(index).toMap(), m_shared->file.path());
}

// Runs on a pool thread and copies what it needs from the context, so neither the context nor this
// object has to outlive the call. The callback gets either a result map or an error.
void SimulatedCloudAccounts::authenticate(const Platform::AuthenticationContext& context, AuthenticationCallback callback)
{
    (void)QtConcurrent::run([shared = m_shared, accountID = context.accountID, username = context.username,
                             callback = std::move(callback)] {
        QMutexLocker lock(&shared->mutex);
        // A local empty optional is passed here, not one of the errors set by the failNext
        // methods.
        std::optional<AccountAuthenticationError> none;
        QVariantMap state;
        if (auto error = shared->serverState(none, &state)) {
            lock.unlock();
            callback(std::nullopt, error->error);
            return;
        }
        const QVariantList accounts = accountsOf(state);
        // A non-empty account ID decides alone: if it matches nothing, the username is not tried.
        const qsizetype index = accountID.isEmpty() ? indexOf(accounts, kNameKey, username, false)
                                                    : indexOf(accounts, QStringLiteral("accountID"), accountID, true);
        // Released before any callback, which may call back into the store. The accounts list is a
        // local value and stays valid without the lock.
        lock.unlock();
        if (index < 0) {
            callback(std::nullopt, CloudAccountServer::noAccountError().error);
            return;
        }
        const qint64 level = securityLevelOf(accounts.at(index).toMap(), shared->file.path());
        // An account stored with the default level of 2 answers false here; level 4 answers true,
        // and so does no other level.
        callback(QVariantMap{{QString::fromLatin1(Platform::kAuthenticationResultKelt2), level == 4}}, std::nullopt);
    });
}

// An unreadable file, an unknown account and an account without a list of data classes all read as
// false.
bool SimulatedCloudAccounts::isEnabledForDataclass(const Platform::Account& account, const QString& dataclass) const
{
    const std::optional<QVariantMap> stored = state();
    if (!stored)
        return false;
    const QVariantList accounts = accountsOf(*stored);
    // Found as setEnabledForDataclass finds it, so that a switch reads back what it wrote.
    const qsizetype index = indexOf(accounts, kNameKey, account.username, false);
    return index >= 0
           && dataclassesOf(accounts.at(index).toMap(), m_shared->file.path()).value_or(QStringList()).contains(dataclass);
}

std::optional<Platform::Error> SimulatedCloudAccounts::setEnabledForDataclass(const Platform::Account& account,
                                                                              const QString& dataclass, bool enabled)
{
    std::optional<QString> ofAnotherKind;  // a list of another kind is never written over
    // Two failures can come out of this call: updateEntry's own, for the file or a missing
    // account, and a list of another kind noted by the lambda. The first takes precedence, and
    // both are reported as unavailable.
    std::optional<QString> refused = updateEntry(account.username, [&](QVariantMap& entry) {
        std::optional<QStringList> dataclasses =
            StoredValue::textsToChange(entry, m_shared->file.path(), kDataclassesKey, &ofAnotherKind);
        if (!dataclasses)
            return;
        // Removing every copy before appending leaves at most one. Enabling A in [A, B, A] gives
        // [B, A], and disabling it gives [B].
        dataclasses->removeAll(dataclass);
        if (enabled)
            dataclasses->append(dataclass);
        entry.insert(kDataclassesKey, *dataclasses);
    });
    if (!refused)
        refused = ofAnotherKind;
    if (refused)
        return Platform::Error{QString::fromLatin1(errorDomain), unavailable, *refused};
    return std::nullopt;
}

// None means the server could not answer, with the reason in error when the caller passed a
// pointer. A person without an account is an answer, false, and leaves error untouched.
std::optional<bool> SimulatedCloudAccounts::isEnabled(const QString& personID, Platform::Error* error) const
{
    QMutexLocker lock(&m_shared->mutex);
    std::optional<AccountAuthenticationError> none;
    QVariantMap stored;
    if (auto failure = m_shared->serverState(none, &stored)) {
        if (error)
            *error = failure->error;
        return std::nullopt;
    }
    const QVariantList accounts = accountsOf(stored);
    // Searched by personID, while setDataProtection finds the account by name. An account added
    // without a personID can thus have protection switched on and still not be found here.
    const qsizetype index = indexOf(accounts, QStringLiteral("personID"), personID, true);
    return index >= 0
           && StoredValue::boolean(accounts.at(index).toMap().value(kDataProtectionKey), false, m_shared->file.path(),
                                   kDataProtectionKey);
}

std::optional<QString> SimulatedCloudAccounts::setDataProtection(const QString& name, bool enabled)
{
    return updateEntry(name, [enabled](QVariantMap& entry) {
        entry.insert(kDataProtectionKey, enabled);
    });
}

std::optional<QString> SimulatedCloudAccounts::setNeedsToVerifyTerms(const QString& name, bool needs)
{
    return updateEntry(name, [needs](QVariantMap& entry) {
        entry.insert(kNeedsToVerifyTermsKey, needs);
    });
}

std::optional<QString> SimulatedCloudAccounts::addDevice(const QString& name, const Platform::AccountDevice& device)
{
    // Checked before the file is touched, so a refused device changes nothing. Absent fields pass,
    // since each of them is optional.
    for (const std::optional<QString>& text : {device.serialNumber, device.operatingSystemName, device.operatingSystemVersion}) {
        if (text && hasControlCharacters(*text))
            return QStringLiteral("device fields cannot contain control characters");
    }
    return updateEntry(name, [&device](QVariantMap& entry) {
        // A missing key converts to an empty list, so the first device needs no special case.
        QVariantList devices = entry.value(kDevicesKey).toList();
        devices.append(fromDevice(device));
        entry.insert(kDevicesKey, devices);
    });
}

std::optional<QString> SimulatedCloudAccounts::clearDevices(const QString& name)
{
    return updateEntry(name, [](QVariantMap& entry) {
        // The key itself is removed, which leaves the entry as it was before its first device.
        entry.remove(kDevicesKey);
    });
}

std::optional<QString> SimulatedCloudAccounts::setDeviceListAnswer(DeviceListAnswer answer)
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->file.update([answer](QVariantMap& state) {
        // The enum value is used as an index, so the names must stay in the enum's order: never is
        // 2 and picks the third name. The word is what gets stored, not the number.
        state.insert(kDeviceListKey, deviceListAnswerNames().at(qsizetype(answer)));
        return true;
    });
}

// Validation comes first, then both uniqueness checks and the append run within one update under
// the mutex, so another thread using this store cannot add the same name in between.
std::optional<QString> SimulatedCloudAccounts::addAccount(const NewAccount& account)
{
    if (!isUsableIdentifier(account.name) || !isUsableIdentifier(account.type)
        || (account.alternateDirectoryID && !isUsableIdentifier(*account.alternateDirectoryID)))
        return QStringLiteral("account names and identifiers must be non-empty and free of control characters");
    QMutexLocker lock(&m_shared->mutex);
    std::optional<QString> refusal;
    const std::optional<QString> error = m_shared->file.update([&](QVariantMap& state) {
        QVariantList accounts = accountsOf(state);
        // Names have to be unique because the later changes find their account by name.
        if (indexOf(accounts, kNameKey, account.name, false) >= 0) {
            refusal = QStringLiteral("an account named %1 exists already").arg(account.name);
            return false;
        }
        if (account.alternateDirectoryID && indexOfDirectoryID(accounts, *account.alternateDirectoryID) >= 0) {
            refusal = QStringLiteral("an account with the identifier %1 exists already").arg(*account.alternateDirectoryID);
            return false;
        }
        QVariantMap properties{{QString::fromLatin1(Platform::Account::primaryAccountProperty), account.primary},
                               {QString::fromLatin1(Platform::Account::managedAccountProperty), account.managed}};
        // Optional identifiers are stored just when given, so an account without one has no such
        // key, not an empty value.
        if (account.personID)
            properties.insert(QStringLiteral("personID"), *account.personID);
        if (account.alternateDirectoryID)
            properties.insert(QString::fromLatin1(Platform::Account::alternateDirectoryIDProperty),
                              *account.alternateDirectoryID);
        // Appended at the end, which keeps the order of existing accounts. The identifier is a
        // fresh random UUID in upper case without braces, so it differs between runs.
        accounts.append(QVariantMap{
            {kNameKey, account.name},
            {kIdentifierKey, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {kTypeKey, account.type},
            {kPropertiesKey, properties},
            {kUserInformationKey, QVariantMap{{kUnderageKey, account.underage},
                                              {kLegacyStudentKey, account.legacyStudent},
                                              {kSecurityLevelKey, account.securityLevel}}},
            {kConfigurationKey, QVariantMap{}},
        });
        // The list was edited as a copy and has to be put back into the state to be saved.
        state.insert(kAccountsKey, accounts);
        return true;
    });
    // A refusal is the reason the edit was declined; error is what the file update itself
    // reported.
    return refusal ? refusal : error;
}

// The change runs with the mutex held, so it must not call methods of this class that lock. It
// gets a valid index into a copy of the list, which is put back into the state afterwards.
std::optional<QString> SimulatedCloudAccounts::updateAccount(const QString& name,
                                                             const std::function<void(QVariantList&, qsizetype)>& change)
{
    QMutexLocker lock(&m_shared->mutex);
    std::optional<QString> refusal;
    const std::optional<QString> error = m_shared->file.update([&](QVariantMap& state) {
        QVariantList accounts = accountsOf(state);
        const qsizetype index = indexOf(accounts, kNameKey, name, false);
        if (index < 0) {
            refusal = QStringLiteral("no account named %1").arg(name);
            // It may be the one stored as another kind, or all of them: say which, in the file named.
            std::optional<QString> unnamed = accountsOfAnotherKind(state);
            // A list or entries of the wrong kind explain the failure first; unnamed accounts are
            // looked at when that finds nothing. With neither, the short message stands.
            if (!unnamed)
                unnamed = unnamedAccount(accounts);
            if (unnamed)
                refusal = QStringLiteral("no account named %1 in %2: %3").arg(name, m_shared->file.path(), *unnamed);
            return false;
        }
        change(accounts, index);
        state.insert(kAccountsKey, accounts);
        return true;
    });
    return refusal ? refusal : error;
}

std::optional<QString> SimulatedCloudAccounts::updateEntry(const QString& name,
                                                           const std::function<void(QVariantMap&)>& change)
{
    return updateAccount(name, [&change](QVariantList& accounts, qsizetype index) {
        // A QVariant hands out its map by value, so the entry is copied, edited and assigned back;
        // editing the result of toMap() directly would be lost.
        QVariantMap entry = accounts.at(index).toMap();
        change(entry);
        accounts[index] = entry;
    });
}

std::optional<QString> SimulatedCloudAccounts::removeAccount(const QString& name)
{
    // Works on the list and not through updateEntry, which would write the entry back after the
    // change.
    return updateAccount(name, [](QVariantList& accounts, qsizetype index) { accounts.removeAt(index); });
}

std::optional<QString> SimulatedCloudAccounts::setConfigurationValue(const QString& name, const QString& identifier,
                                                                     const QVariant& value)
{
    if (!isUsableIdentifier(identifier))
        return QStringLiteral("configuration identifiers must be non-empty and free of control characters");
    // An account that is not found is refused by updateEntry before the value is put anywhere.
    return updateEntry(name, [&](QVariantMap& entry) { putConfigurationValue(entry, identifier, value); });
}

std::optional<QString> SimulatedCloudAccounts::setOffline(bool offline)
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->file.update([offline](QVariantMap& state) {
        state.insert(kOfflineKey, offline);
        return true;
    });
}

// Locks by itself, so callers must not hold the mutex. The result is a snapshot: a change made
// after it returns does not show in it, and edits to it do not reach the file.
std::optional<QVariantMap> SimulatedCloudAccounts::state() const
{
    QMutexLocker lock(&m_shared->mutex);
    const StateFile::Contents contents = m_shared->file.read();
    if (contents.error)
        return std::nullopt;
    return contents.values;
}

// Kept in memory and not in the file, so it affects users of this Shared alone. Asking twice
// before a lookup still gives one empty answer.
void SimulatedCloudAccounts::answerNextAuthenticationAccountWithNothing()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->nothingForAuthenticationAccount = true;
}

// There is room for one waiting error per kind of call: setting another before it is used replaces
// the first.
void SimulatedCloudAccounts::failNextUserInformation(Platform::AccountAuthenticationError error)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->failUserInformation = std::move(error);
}

void SimulatedCloudAccounts::failNextConfigurationRead(Platform::AccountAuthenticationError error)
{
    // The lock is needed because work on other threads uses the same Shared.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->failConfigurationRead = std::move(error);
}

void SimulatedCloudAccounts::failNextConfigurationWrite(Platform::AccountAuthenticationError error)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->failConfigurationWrite = std::move(error);
}

void SimulatedCloudAccounts::answerNextUserInformationWithNothing()
{
    QMutexLocker lock(&m_shared->mutex);
    // A flag of its own, apart from the error slot, because having no information is a different
    // answer from a failure.
    m_shared->nothingForUserInformation = true;
}

} // namespace Simulated
