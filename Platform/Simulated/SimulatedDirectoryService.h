#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "PasswordHashes.h"
#include "StateFile.h"
#include "StoreFile.h"
#include "Platform/DirectoryService.h"

#include <QMutex>

#include <atomic>
#include <memory>

namespace Platform {
class NotificationCenter;
}

namespace Simulated {

class SimulatedVolumeRecovery;

// The machine's local users in users.plist: { users: [ { name, fullName, uid, groups, passwordHash, uuid,
// secureToken, hidden, networkCached, managed, hint } ] } (the flags are false and the hint empty
// when missing), and the account settings in accounts.plist: { GuestEnabled, GuestConfigured, PasswordPolicy:
// { MinLength, MaxLength, RequiresDigit, RequiresLetter }, PasswordHashCost: "interactive" | "least" }
// (no policy: any non-empty password; no cost: interactive).
// Passwords are stored only as argon2id hashes; a new user gets a random UUID. Administrators are
// the members of "admin". A file that cannot be read has no users for the queries (the failure is
// logged) and refuses changes. Every change of the users is announced with
// kUsersChangedNotification on the system center, once it is given one.
class SENTIVA_SIMULATED_EXPORT SimulatedDirectoryService final : public Platform::DirectoryService {
public:
    // The data volume's recovery users are those of its one recovery state, which the
    // disk-encryption service shares.
    SimulatedDirectoryService(const Machine& machine, std::shared_ptr<SimulatedVolumeRecovery> recovery);
    void setSystemCenter(std::shared_ptr<Platform::NotificationCenter> center) { m_systemCenter = std::move(center); }

    QList<Platform::UserRecord> users() const override;
    std::optional<Platform::UserRecord> user(uint userID, bool searchParentNodes) const override;
    std::optional<Platform::UserRecord> user(const QString& name) const override;
    bool verifyPassword(const QString& name, QByteArrayView password) const override;

    // What the machine's own tools do. They fail with a reason for a bad name, an empty password,
    // a user that exists (add) or does not (setPassword), or a machine that cannot be written.
    bool addUser(const QString& name, const QString& fullName, QByteArrayView password, bool administrator,
                 QString* error);
    bool setPassword(const QString& name, QByteArrayView password, QString* error);
    // A user who signs in without a password (no hash is stored; no password verifies).
    bool addUserWithoutPassword(const QString& name, const QString& fullName, bool administrator, QString* error);
    // The users without a password, in the directory's order.
    QList<Platform::UserRecord> usersWithoutPassword() const;
    // Every user; none, with the reason, when the directory cannot be read.
    std::optional<QList<Platform::UserRecord>> listUsers(QString* error) const;

    static bool isValidUserName(const QString& name);

    std::shared_ptr<Platform::DirectoryNode> openLocalNode(Platform::Error* error) override;

    // What the account tools know of a user beside the directory record.
    struct Facts {
        bool secureToken = false;
        bool emptyPassword = false;
        bool hidden = false;
        bool networkCached = false;
        bool managed = false;
        QString hint;
    };
    struct Account {
        Platform::UserRecord record;
        Facts facts;
    };
    // Every user with their facts; none, with the reason, when the directory cannot be read.
    std::optional<QList<Account>> accounts(QString* error) const;
    // The user whose short name, or else full name, is that text.
    std::optional<Account> account(const QString& shortOrFullName) const;
    // Sets one of the user's flags ("secureToken", "hidden", "networkCached", "managed").
    bool setFlag(const QString& name, const QString& flag, bool value, QString* error);
    bool setHint(const QString& name, const QString& hint, QString* error);
    static inline const QString kSecureTokenFlag = QStringLiteral("secureToken");
    static inline const QString kHiddenFlag = QStringLiteral("hidden");
    static inline const QString kNetworkCachedFlag = QStringLiteral("networkCached");
    static inline const QString kManagedFlag = QStringLiteral("managed");

    // Gives the user (short or full name) a secure token after checking their password. With an
    // authorizer (short or full name and password), that user must be an administrator holding a
    // token; without one, no other user may hold a token (else 5101, domain
    // "AdministrationLibrary"). Errors of the domain "AdministrationLibrary".
    std::optional<Platform::Error> giveSecureToken(const QString& name, QByteArrayView password,
                                                   const std::optional<QString>& authorizerName,
                                                   QByteArrayView authorizerPassword);
    // Whether the password is that of the user with the UUID (an empty password matches a user
    // without one). Slow.
    bool verifyPasswordOfUUID(const QString& uuid, QByteArrayView password) const;
    // Sets a password after checking the old one and the policy; an AdministrationLibrary::PasswordResult.
    int changePassword(const QString& name, QByteArrayView oldPassword, QByteArrayView newPassword);

    struct PasswordPolicy {
        qint64 minLength = 0;   // 0: none
        qint64 maxLength = 0;   // 0: none
        bool requiresDigit = false;
        bool requiresLetter = false;
    };
    PasswordPolicy passwordPolicy() const;
    // Refuses a negative length and a minimum above the maximum.
    bool setPasswordPolicy(const PasswordPolicy& policy, QString* error);
    // What the passwords set from now on are hashed with; those already stored keep theirs.
    PasswordHashes::Cost passwordHashCost() const;
    bool setPasswordHashCost(PasswordHashes::Cost cost, QString* error);
    // The guest account, enabled or not now ("GuestEnabled"), and the guest user's configuration
    // ("GuestConfigured"; without it, what "GuestEnabled" says). Enabling the account leaves the
    // configuration; configuring sets both, as the administrator's own tools do.
    bool isGuestEnabled() const;
    bool setGuestEnabled(bool enabled, QString* error);
    bool isGuestConfiguredEnabled() const;
    bool configureGuest(bool enabled, QString* error);
    // The users whose password policy is that of a user who unlocks the encrypted disk.
    QStringList encryptionPolicyUsers() const;
    // Checks the password, then marks (or unmarks) the user's policy.
    std::optional<Platform::Error> setEncryptionPolicy(const QString& name, QByteArrayView password, bool on);

    // The data volume's recovery users, those of its one recovery state (SimulatedVolumeRecovery),
    // and in volumerecovery.plist { "InstitutionalAvailable": Boolean } (an institution's master
    // password is installed, so its recovery can be set up).
    using RecoveryKind = Platform::RecoveryUser::Kind;
    QList<RecoveryKind> recoveryUsers(QString* error = nullptr) const;
    bool addRecoveryUser(RecoveryKind kind, QString* error);
    // Removes the recovery user with that UUID (none held: nothing to do).
    bool removeRecoveryUser(RecoveryKind kind, QString* error);
    SimulatedVolumeRecovery& volumeRecovery() const { return *m_volumeRecovery; }
    bool isInstitutionalRecoveryAvailable() const;
    bool setInstitutionalRecoveryAvailable(bool available, QString* error);
    static QString recoveryKindName(RecoveryKind kind);
    // Test control: the next removal of that recovery user through the local node fails.
    void failNextRecoveryRemoval(RecoveryKind kind) { m_failNextRecoveryRemoval = int(kind); }
    bool takeFailNextRecoveryRemoval(RecoveryKind kind)
    {
        int expected = int(kind);
        return m_failNextRecoveryRemoval.compare_exchange_strong(expected, -1);
    }

private:
    QVariantList readUsers() const;
    // The hash of a new password, made at the stored cost; none, with the reason, when the cost
    // is of another kind or the hashing fails.
    std::optional<QByteArray> hashOfNewPassword(QByteArrayView password, QString* error) const;
    bool addUserWithHash(const QString& name, const QString& fullName, const QByteArray& hash, bool administrator,
                         QString* error);
    bool updateUsers(const std::function<bool(QVariantList& users, QString* error)>& change, QString* error);

    bool updateUser(const QString& name, const std::function<void(QVariantMap& user)>& change, QString* error);

    StoreFile m_store;
    StateFile m_accounts;
    StateFile m_recovery;
    std::shared_ptr<SimulatedVolumeRecovery> m_volumeRecovery;
    std::shared_ptr<Platform::NotificationCenter> m_systemCenter;
    std::atomic_int m_failNextRecoveryRemoval = -1;  // a RecoveryKind, -1 for none
    QMutex m_writeMutex;
};

} // namespace Simulated
