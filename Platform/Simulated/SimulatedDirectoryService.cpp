/*
 * Keeps user accounts in one property list, and guest, password-policy and encryption-policy
 * settings in a second, and decides who may change a password or receive a secure token. Changes
 * to users go through updateUsers(), which rewrites the list under m_writeMutex and then announces
 * the change; the settings are written under the same mutex. Methods that decide something from
 * stored values open a StoredValue::ChangeScope before reading, so that a malformed value stops
 * the change and is not taken as a default. Recovery users are handed on to the volume recovery
 * object.
 */
#include "SimulatedDirectoryService.h"

#include "SimulatedLocalNode.h"
#include "SimulatedVolumeRecovery.h"
#include "StoredValue.h"
#include "UserEntries.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/LocalAuthentication.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SafeText.h"
#include "Platform/Secret.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace Simulated {

using namespace UserEntries;

namespace {

// The ids given to new users. The platform's own ids lie above them: the one that stands for an
// unknown user to a password sheet (PasswordSheet::unknownUserID) and those past it.
constexpr qint64 kFirstUserID = 3001;
// The last id is one below the reserved one, so a new user can never be mistaken for the unknown
// user.
constexpr qint64 kLastUserID = qint64(Platform::PasswordSheet::unknownUserID) - 1;

const QString kGuestEnabled = QStringLiteral("GuestEnabled");
const QString kGuestConfigured = QStringLiteral("GuestConfigured");
const QString kPolicy = QStringLiteral("PasswordPolicy");
const QString kMinLength = QStringLiteral("MinLength");
const QString kMaxLength = QStringLiteral("MaxLength");
const QString kRequiresDigit = QStringLiteral("RequiresDigit");
const QString kRequiresLetter = QStringLiteral("RequiresLetter");
const QString kPasswordHashCost = QStringLiteral("PasswordHashCost");
const QString kLeastCost = QStringLiteral("least");
const QString kInteractiveCost = QStringLiteral("interactive");
const QString kEncryptionPolicyUsers = QStringLiteral("EncryptionPolicyUsers");
const QString kInstitutionalAvailable = QStringLiteral("InstitutionalAvailable");

Platform::Error adminError(int code, const QString& message)
{
    return {QString::fromLatin1(Platform::AdministrationLibrary::errorDomain), code, message};
}

// Why the policy refuses the password, an AdministrationLibrary::PasswordResult: passwordSet when
// it takes it.
int refusalByPolicy(const SimulatedDirectoryService::PasswordPolicy& policy, QByteArrayView password)
{
    using Admin = Platform::AdministrationLibrary;
    // Lengths are counted on the decoded text in UTF-16 units, not in bytes: "é" is two bytes of
    // UTF-8 but counts as one.
    QString text = QString::fromUtf8(password);
    int result = Admin::passwordSet;
    // The first broken rule decides the answer. A limit of 0 means no limit, yet an empty password
    // is refused even then. With a minimum of 8 and a digit required, "abc" is reported as too
    // short, not as lacking a digit.
    if (text.isEmpty() || (policy.minLength > 0 && text.size() < policy.minLength))
        result = Admin::passwordTooShort;
    else if (policy.maxLength > 0 && text.size() > policy.maxLength)
        result = Admin::passwordTooLong;
    else if (policy.requiresDigit && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        result = Admin::passwordNeedsDigit;
    else if (policy.requiresLetter && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
        result = Admin::passwordNeedsLetter;
    // The decoded copy of the password is wiped before returning, which is why the checks above
    // set a result and do not return early.
    Platform::wipe(text);
    return result;
}

} // namespace

SimulatedDirectoryService::SimulatedDirectoryService(const Machine& machine,
                                                     std::shared_ptr<SimulatedVolumeRecovery> recovery)
    : m_store(machine.usersFile(), StoreFile::Root::Dictionary, [](const QVariant& value) -> std::optional<QString> {
        const QVariantMap root = value.toMap();
        // A file without a user list is accepted and counts as having no users; only a list of the
        // wrong shape gives a reason for refusal.
        if (!root.contains(kUsers))
            return std::nullopt;
        return StoreFile::isListOfDictionaries(root.value(kUsers), u"the user list"_qs);
    })
    , m_accounts(machine.path(QStringLiteral("accounts.plist")))
    , m_recovery(machine.path(QStringLiteral("volumerecovery.plist")))
    , m_volumeRecovery(std::move(recovery))
{
    // The recovery methods use this pointer without testing it, so the caller must supply one.
    Q_ASSERT(m_volumeRecovery);
    PasswordHashes::initialise();
}

// Gives callers no sign of a failed read. Where the difference between no users and an unreadable
// file matters, listUsers(), accounts(), openLocalNode() and giveSecureToken() call m_store.read()
// themselves.
QVariantList SimulatedDirectoryService::readUsers() const
{
    return m_store.readOrEmpty().toMap().value(kUsers).toList();
}

bool SimulatedDirectoryService::updateUsers(const std::function<bool(QVariantList&, QString*)>& change, QString* error)
{
    bool written = false;
    {
        // Held over the whole read, change and write, so two threads cannot both start from the
        // same list and lose one of the changes. It is not recursive, so a change callback must
        // not call another method that writes.
        QMutexLocker lock(&m_writeMutex);
        written = m_store.update(
            [&](QVariant& value, QString* reason) {
                QVariantList users = value.toMap().value(kUsers).toList();
                if (!change(users, reason))
                    return false;
                // Only the user list is replaced in the root dictionary; its other keys are
                // written back as they were read.
                QVariantMap root = value.toMap();
                root.insert(kUsers, users);
                value = root;
                return true;
            },
            error);
    }
    // Posted after the lock is released, so an observer that answers by changing a user does not
    // deadlock, and only when something was written. Without a notification center the change is
    // simply not announced.
    if (written && m_systemCenter)
        m_systemCenter->post(kUsersChangedNotification);
    return written;
}

QList<Platform::UserRecord> SimulatedDirectoryService::users() const
{
    QList<Platform::UserRecord> out;
    for (const QVariant& entry : readUsers())
        out.append(recordOf(entry.toMap(), m_store.path()));
    return out;
}

std::optional<QList<Platform::UserRecord>> SimulatedDirectoryService::listUsers(QString* error) const
{
    const std::optional<QVariant> value = m_store.read(error);
    if (!value)
        return std::nullopt;
    QList<Platform::UserRecord> out;
    for (const QVariant& entry : value->toMap().value(kUsers).toList())
        out.append(recordOf(entry.toMap(), m_store.path()));
    return out;
}

// The second argument has no effect: the users file is the only place searched.
std::optional<Platform::UserRecord> SimulatedDirectoryService::user(uint userID, bool /*searchParentNodes*/) const
{
    for (const QVariant& entry : readUsers()) {
        if (uidOf(entry.toMap()) == userID)
            return recordOf(entry.toMap(), m_store.path());
    }
    return std::nullopt;
}

std::optional<Platform::UserRecord> SimulatedDirectoryService::user(const QString& name) const
{
    for (const QVariant& entry : readUsers()) {
        if (nameOf(entry.toMap()) == name)
            return recordOf(entry.toMap(), m_store.path());
    }
    return std::nullopt;
}

// Compares the short name exactly and lets the first entry of that name decide. Callers that
// accept a full name, such as setEncryptionPolicy(), must look up the short name first.
bool SimulatedDirectoryService::verifyPassword(const QString& name, QByteArrayView password) const
{
    for (const QVariant& entry : readUsers()) {
        const QVariantMap user = entry.toMap();
        if (nameOf(user) != name)
            continue;
        // A hash of another kind matches no password.
        const QVariant hash = user.value(kPasswordHash);
        return PasswordHashes::matches(hash.typeId() == QMetaType::QString ? hash.toString().toLatin1() : QByteArray(),
                                       password);
    }
    return false;
}

bool SimulatedDirectoryService::isValidUserName(const QString& name)
{
    // Allows 1 to 32 characters, the first a lower-case letter or an underscore. The pattern is
    // anchored, so "bob.smith" passes while "Bob", "9lives" and "bob smith" do not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z_][a-z0-9_.-]{0,31}")));
    return pattern.match(name).hasMatch();
}

bool SimulatedDirectoryService::addUser(const QString& name, const QString& fullName, QByteArrayView password,
                                        bool administrator, QString* error)
{
    // Hashing comes before updateUsers(), so a refused password leaves the file untouched and the
    // write mutex is not held while the hash is computed.
    const std::optional<QByteArray> hash = hashOfNewPassword(password, error);
    if (!hash)
        return false;
    return addUserWithHash(name, fullName, *hash, administrator, error);
}

std::optional<QByteArray> SimulatedDirectoryService::hashOfNewPassword(QByteArrayView password, QString* error) const
{
    // A cost of another kind, or in a file that cannot be read, is not read as the default: it
    // decides how the password is kept.
    const StoredValue::ChangeScope reading;
    const PasswordHashes::Cost cost = passwordHashCost();
    // Must follow the read of the cost: the scope reports what went wrong in reads made since it
    // was opened, which passwordHashCost() itself would hide by answering Interactive.
    if (const std::optional<QString> unreadable = reading.refusal()) {
        *error = *unreadable;
        return std::nullopt;
    }
    return PasswordHashes::hashNew(password, cost, error);
}

bool SimulatedDirectoryService::addUserWithoutPassword(const QString& name, const QString& fullName,
                                                       bool administrator, QString* error)
{
    return addUserWithHash(name, fullName, QByteArray(), administrator, error);
}

QList<Platform::UserRecord> SimulatedDirectoryService::usersWithoutPassword() const
{
    QList<Platform::UserRecord> out;
    for (const QVariant& entry : readUsers()) {
        // Tries the empty password on the entry and does not inspect the stored hash, so the
        // answer agrees with what a login with no password would get.
        if (passwordMatches(entry.toMap(), {}))  // no password
            out.append(recordOf(entry.toMap(), m_store.path()));
    }
    return out;
}

bool SimulatedDirectoryService::addUserWithHash(const QString& name, const QString& fullName, const QByteArray& hash,
                                                bool administrator, QString* error)
{
    // Opened before any stored field is read and kept until the update has finished, so an id of
    // the wrong kind met in the loop below can still stop the write.
    const StoredValue::ChangeScope change;
    if (!isValidUserName(name)) {
        *error = QStringLiteral("%1 is not a valid user name (lower-case letters, digits, '_', '.', '-')")
                     .arg(Platform::SafeText::quoted(name));
        return false;
    }
    // An empty full name is allowed here because the short name takes its place in the new entry.
    if (!fullName.isEmpty() && !Platform::SafeText::isValidIdentifier(fullName, u"full name", error))
        return false;
    // The check for a taken name and the choice of the id run inside the update. Done before it,
    // two simultaneous calls could both pass and add the same name or id.
    return updateUsers(
        [&](QVariantList& users, QString* reason) {
            // Past every id given so far: an id is never given twice.
            qint64 nextID = kFirstUserID;
            // Finds the highest id in use and goes one past it, starting from 3001. Existing ids
            // 501, 3001 and 3005 give 3006: 501 is too low to matter, and the gap at 3002 is not
            // filled.
            for (const QVariant& entry : std::as_const(users)) {
                if (nameOf(entry.toMap()) == name) {
                    *reason = QStringLiteral("the user %1 already exists").arg(name);
                    return false;
                }
                // An id of another kind could be the one given next: the write is refused.
                if (const std::optional<uint> uid = uidOf(entry.toMap(), m_store.path()))
                    nextID = std::max(nextID, qint64(*uid) + 1);
            }
            // The sum is kept in 64 bits, so one past the largest 32-bit id does not wrap to 0 and
            // slip under this limit. A single entry with an id at or above the last one is enough
            // to refuse further users.
            if (nextID > kLastUserID) {
                *reason = QStringLiteral("no user id is left: the ids up to %1 are taken").arg(kLastUserID);
                return false;
            }
            // An administrator is an ordinary member with one more group, not a separate kind of
            // account.
            QStringList groups{QStringLiteral("members")};
            if (administrator)
                groups.append(kAdminGroup);
            users.append(QVariantMap{{kName, name},
                                     {kFullName, fullName.isEmpty() ? name : fullName},
                                     {kUID, qint64(nextID)},
                                     {kGroups, groups},
                                     {kPasswordHash, QString::fromLatin1(hash)},
                                     {kUUID, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}});
            return true;
        },
        error);
}

// Checks neither the old password nor the policy; changePassword() does both before calling this.
bool SimulatedDirectoryService::setPassword(const QString& name, QByteArrayView password, QString* error)
{
    const std::optional<QByteArray> hash = hashOfNewPassword(password, error);
    if (!hash)
        return false;
    return updateUser(name, [&](QVariantMap& user) { user.insert(kPasswordHash, QString::fromLatin1(*hash)); }, error);
}

std::shared_ptr<Platform::DirectoryNode> SimulatedDirectoryService::openLocalNode(Platform::Error* error)
{
    QString reason;
    // The value read is discarded. The read serves only to report an unreadable users file now,
    // through the error, in place of returning a node that has nothing to work on.
    if (!m_store.read(&reason)) {
        if (error)
            *error = SimulatedLocalNode::nodeError(Platform::DirectoryNode::functionFailed, reason);
        return nullptr;
    }
    return std::make_shared<SimulatedLocalNode>(*this);
}

std::optional<QList<SimulatedDirectoryService::Account>> SimulatedDirectoryService::accounts(QString* error) const
{
    const std::optional<QVariant> value = m_store.read(error);
    if (!value)
        return std::nullopt;
    QList<Account> out;
    for (const QVariant& entry : value->toMap().value(kUsers).toList())
        out.append(accountOf(entry.toMap(), m_store.path()));
    return out;
}

// Accepts either the short or the full name, and gives nothing when no entry fits.
std::optional<SimulatedDirectoryService::Account> SimulatedDirectoryService::account(const QString& shortOrFullName) const
{
    const std::optional<QVariantMap> entry = entryNamed(readUsers(), shortOrFullName);
    if (!entry)
        return std::nullopt;
    return accountOf(*entry, m_store.path());
}

bool SimulatedDirectoryService::updateUser(const QString& name, const std::function<void(QVariantMap&)>& change,
                                           QString* error)
{
    return updateUsers(
        [&](QVariantList& users, QString* reason) {
            for (QVariant& entry : users) {
                QVariantMap user = entry.toMap();
                if (nameOf(user) != name)
                    continue;
                change(user);
                // The callback edits a copy, because toMap() returns by value; without this
                // assignment the change would be lost.
                entry = user;
                return true;
            }
            *reason = QStringLiteral("no user named %1").arg(name);
            return false;
        },
        error);
}

bool SimulatedDirectoryService::setFlag(const QString& name, const QString& flag, bool value, QString* error)
{
    // The flag name is used directly as a key of the user's dictionary. Without this check, a name
    // such as that of the password hash would replace the field with a Boolean.
    if (flag != kSecureTokenFlag && flag != kHiddenFlag && flag != kNetworkCachedFlag && flag != kManagedFlag) {
        *error = QStringLiteral("%1 is not a user flag").arg(flag);
        return false;
    }
    return updateUser(name, [&](QVariantMap& user) { user.insert(flag, value); }, error);
}

bool SimulatedDirectoryService::setHint(const QString& name, const QString& hint, QString* error)
{
    return updateUser(name, [&](QVariantMap& user) {
        // An empty hint removes the key, so having no hint is stored in one way only.
        if (hint.isEmpty())
            user.remove(kHint);
        else
            user.insert(kHint, hint);
    }, error);
}

std::optional<Platform::Error> SimulatedDirectoryService::giveSecureToken(const QString& name, QByteArrayView password,
                                                                          const std::optional<QString>& authorizerName,
                                                                          QByteArrayView authorizerPassword)
{
    // Who holds a token and who is an administrator decide whether one is given.
    const StoredValue::ChangeScope change;
    QString reason;
    // The target, the authorizer and the other token holders are all judged from this one read, so
    // the checks cannot disagree because the file changed between them.
    const std::optional<QVariant> value = m_store.read(&reason);
    if (!value)
        return adminError(Platform::AdministrationLibrary::accountStoreUnavailable, reason);
    const QVariantList users = value->toMap().value(kUsers).toList();
    const std::optional<QVariantMap> target = entryNamed(users, name);
    if (!target)
        return adminError(Platform::AdministrationLibrary::noSuchUser, QStringLiteral("no user is named %1").arg(name));
    if (!passwordMatches(*target, password))
        return adminError(Platform::AdministrationLibrary::denied, QStringLiteral("the user's password is wrong"));
    // The given name may be a full name, but updateUser() and the comparison below work on short
    // names.
    const QString shortName = nameOf(*target);
    if (authorizerName) {
        const std::optional<QVariantMap> authorizer = entryNamed(users, *authorizerName);
        // The authorizer must exist, hold a token, be an administrator and give the right
        // password. The empty password is refused separately, since it would match an
        // administrator who has none. All these cases share one answer, which does not tell which
        // condition failed.
        if (!authorizer || !flagOf(*authorizer, kSecureTokenFlag, m_store.path()) || !recordOf(*authorizer, m_store.path()).isAdministrator
            || authorizerPassword.isEmpty() || !passwordMatches(*authorizer, authorizerPassword))
            return adminError(Platform::AdministrationLibrary::denied,
                              QStringLiteral("the authorizing user is not a token-holding administrator with that password"));
    } else {
        // Without an authorizer, the token is given only if no other user holds one, which is how
        // the first token comes about. If only ann holds one, a request for bob needs an
        // authorizer, while a repeated request for ann goes through.
        for (const QVariant& entry : users) {
            if (nameOf(entry.toMap()) != shortName && flagOf(entry.toMap(), kSecureTokenFlag, m_store.path()))
                return adminError(Platform::AdministrationLibrary::secureTokenAuthorizationRequired,
                                  QStringLiteral("a secure-token user must authorize"));
        }
    }
    if (!updateUser(shortName, [](QVariantMap& user) { user.insert(kSecureTokenFlag, true); }, &reason))
        return adminError(Platform::AdministrationLibrary::accountStoreUnavailable, reason);
    return std::nullopt;
}

bool SimulatedDirectoryService::verifyPasswordOfUUID(const QString& uuid, QByteArrayView password) const
{
    // An entry whose own UUID is empty would otherwise compare equal and have its password tried.
    if (uuid.isEmpty())
        return false;
    for (const QVariant& entry : readUsers()) {
        if (uuidOf(entry.toMap()) == uuid)
            return passwordMatches(entry.toMap(), password);
    }
    return false;
}

// Checks in a fixed order: the user, the old password, the policy, and then the write. A caller
// who does not know the old password therefore learns nothing about the policy from the result.
int SimulatedDirectoryService::changePassword(const QString& name, QByteArrayView oldPassword, QByteArrayView newPassword)
{
    using Admin = Platform::AdministrationLibrary;
    const StoredValue::ChangeScope change;
    const std::optional<QVariantMap> entry = entryNamed(readUsers(), name);
    if (!entry)
        return Admin::passwordRecordNotFound;
    if (!passwordMatches(*entry, oldPassword))
        return Admin::oldPasswordWrong;
    // Read before the scope is asked for a refusal, since it is this read that can bring one
    // about.
    const PasswordPolicy policy = passwordPolicy();
    QString error;
    // A policy that cannot be read as it stands (a value of another kind, a file that cannot be
    // read) lets no password through: read as its defaults, it would let any.
    if (const std::optional<QString> unreadable = change.refusal()) {
        error = *unreadable;
    } else if (const int refused = refusalByPolicy(policy, newPassword); refused != Admin::passwordSet) {
        return refused;
    } else if (setPassword(nameOf(*entry), newPassword, &error)) {
        return Admin::passwordSet;
    }
    // Both an unreadable policy and a failed write end here. The integer result cannot carry the
    // reason, so it goes to the log.
    qCWarning(lcMachineState).noquote() << QStringLiteral("cannot set the password: %1").arg(error);
    return Admin::passwordRefusedByServer;
}

SimulatedDirectoryService::PasswordPolicy SimulatedDirectoryService::passwordPolicy() const
{
    const StateFile::Contents contents = m_accounts.read();
    const QVariantMap policy = contents.dictionary(kPolicy).value_or(QVariantMap());
    PasswordPolicy out;
    // Negative stored lengths are raised to 0, which means no limit: a stored -5 acts like a
    // missing value.
    out.minLength = std::max<qint64>(0, StoredValue::integer(policy.value(kMinLength), 0, m_accounts.path(), kMinLength));
    out.maxLength = std::max<qint64>(0, StoredValue::integer(policy.value(kMaxLength), 0, m_accounts.path(), kMaxLength));
    out.requiresDigit = StoredValue::boolean(policy.value(kRequiresDigit), false, m_accounts.path(), kRequiresDigit);
    out.requiresLetter = StoredValue::boolean(policy.value(kRequiresLetter), false, m_accounts.path(), kRequiresLetter);
    return out;
}

bool SimulatedDirectoryService::setPasswordPolicy(const PasswordPolicy& policy, QString* error)
{
    if (policy.minLength < 0 || policy.maxLength < 0) {
        *error = QStringLiteral("a password length cannot be negative");
        return false;
    }
    // The two limits are compared only when a maximum is set, so a minimum of 8 with a maximum of
    // 0 is valid.
    if (policy.maxLength > 0 && policy.minLength > policy.maxLength) {
        *error = QStringLiteral("the minimum length %1 is above the maximum %2").arg(policy.minLength).arg(policy.maxLength);
        return false;
    }
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_accounts.update([&](QVariantMap& values) {
        // The policy dictionary is replaced as a whole, while the other settings in the file stay.
        values.insert(kPolicy, QVariantMap{{kMinLength, policy.minLength},
                                           {kMaxLength, policy.maxLength},
                                           {kRequiresDigit, policy.requiresDigit},
                                           {kRequiresLetter, policy.requiresLetter}});
        return true;
    }),
                     error);
}

PasswordHashes::Cost SimulatedDirectoryService::passwordHashCost() const
{
    // Anything but the exact text for the least cost, a missing value included, reads as
    // Interactive.
    return m_accounts.read().text(kPasswordHashCost) == kLeastCost ? PasswordHashes::Cost::Least
                                                                     : PasswordHashes::Cost::Interactive;
}

bool SimulatedDirectoryService::setPasswordHashCost(PasswordHashes::Cost cost, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_accounts.update([&](QVariantMap& values) {
        values.insert(kPasswordHashCost, cost == PasswordHashes::Cost::Least ? kLeastCost : kInteractiveCost);
        return true;
    }),
                     error);
}

bool SimulatedDirectoryService::isGuestEnabled() const
{
    return m_accounts.read().boolean(kGuestEnabled).value_or(false);
}

bool SimulatedDirectoryService::setGuestEnabled(bool enabled, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_accounts.update([&](QVariantMap& values) {
        values.insert(kGuestEnabled, enabled);
        return true;
    }),
                     error);
}

bool SimulatedDirectoryService::isGuestConfiguredEnabled() const
{
    const StateFile::Contents contents = m_accounts.read();
    // An explicit configured value wins; only when it is missing does the current state stand in.
    // Configured false with enabled true gives false, and enabled true alone gives true.
    return contents.boolean(kGuestConfigured).value_or(contents.boolean(kGuestEnabled).value_or(false));
}

bool SimulatedDirectoryService::configureGuest(bool enabled, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_accounts.update([&](QVariantMap& values) {
        // Sets both keys in one update so that they agree; setGuestEnabled() changes only the
        // current state and can make them differ.
        values.insert(kGuestConfigured, enabled);
        values.insert(kGuestEnabled, enabled);
        return true;
    }),
                     error);
}

QStringList SimulatedDirectoryService::encryptionPolicyUsers() const
{
    return m_accounts.read().texts(kEncryptionPolicyUsers).value_or(QStringList());
}

std::optional<Platform::Error> SimulatedDirectoryService::setEncryptionPolicy(const QString& name,
                                                                              QByteArrayView password, bool on)
{
    const StoredValue::ChangeScope change;
    const std::optional<Account> found = account(name);
    if (!found)
        return adminError(Platform::AdministrationLibrary::noSuchUser, QStringLiteral("no user is named %1").arg(name));
    // The name may have been a full name, so the password check and the stored list both use the
    // short name from the record.
    if (!verifyPassword(found->record.name, password))
        return adminError(Platform::AdministrationLibrary::oldPasswordWrong,
                          QStringLiteral("the password of %1 is wrong").arg(found->record.name));
    QMutexLocker lock(&m_writeMutex);
    std::optional<QString> refused;  // a list of another kind is never written over
    std::optional<QString> failure = m_accounts.update([&](QVariantMap& values) {
        std::optional<QStringList> users =
            StoredValue::textsToChange(values, m_accounts.path(), kEncryptionPolicyUsers, &refused);
        if (!users)
            return false;
        // Removing before appending keeps the name in the list at most once, however often the
        // policy is turned on. Turning it on for ann in "ann, bob" leaves "bob, ann".
        users->removeAll(found->record.name);
        if (on)
            users->append(found->record.name);
        values.insert(kEncryptionPolicyUsers, *users);
        return true;
    });
    // When the callback declines because of a malformed list, the reason is in the separate
    // variable and update() itself may report no failure. Without this step the call would then
    // look like a success.
    if (!failure)
        failure = refused;
    if (failure)
        return adminError(Platform::AdministrationLibrary::accountStoreUnavailable, *failure);
    return std::nullopt;
}

QString SimulatedDirectoryService::recoveryKindName(RecoveryKind kind)
{
    switch (kind) {
    case RecoveryKind::personal: return QStringLiteral("personal");
    case RecoveryKind::institutional: return QStringLiteral("institutional");
    case RecoveryKind::cloud: return QStringLiteral("cloud");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new kind lacks a name.
    return QString();
}

QList<SimulatedDirectoryService::RecoveryKind> SimulatedDirectoryService::recoveryUsers(QString* error) const
{
    return m_volumeRecovery->recoveryUsers(error);
}

bool SimulatedDirectoryService::addRecoveryUser(RecoveryKind kind, QString* error)
{
    // The name is passed along with the kind, so the texts for the kinds are defined here and
    // nowhere in this call's target need to be derived again.
    return m_volumeRecovery->addRecoveryUser(kind, recoveryKindName(kind), error);
}

bool SimulatedDirectoryService::removeRecoveryUser(RecoveryKind kind, QString* error)
{
    return m_volumeRecovery->removeRecoveryUser(kind, error);
}

bool SimulatedDirectoryService::isInstitutionalRecoveryAvailable() const
{
    return m_recovery.read().boolean(kInstitutionalAvailable).value_or(false);
}

bool SimulatedDirectoryService::setInstitutionalRecoveryAvailable(bool available, QString* error)
{
    // Uses the same mutex as the user and account writes, although this setting lives in the
    // volume recovery file.
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_recovery.update([available](QVariantMap& values) {
        values.insert(kInstitutionalAvailable, available);
        return true;
    }),
                     error);
}

} // namespace Simulated
