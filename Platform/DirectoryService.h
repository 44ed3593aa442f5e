#pragma once

#include "PlatformError.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

namespace Platform {

// A user of the machine's directory. Administrators are the members of the "admin" group.
struct UserRecord {
    QString name;       // the short name, used to sign in
    QString fullName;
    uint userID = 0;
    bool isAdministrator = false;
    // The user's unique identifier in its standard form: 36 characters, upper-case hexadecimal
    // digits and hyphens; empty when the directory holds none for the user.
    QString uuid;
    bool operator==(const UserRecord&) const = default;
};

// The crypto users a data volume may hold besides its real users, each unlocking it without a
// user's password: the personal recovery key, the institution's master password and the cloud
// account. Their identifiers are the platform's; the removal payload of the last two also names
// their external identifier. In the order in which they are removed.
struct RecoveryUser {
    enum class Kind { personal, institutional, cloud };
    Kind kind;
    const char* uuid;
    const char* externalUUID;  // none for the personal recovery user
};
inline constexpr std::array<RecoveryUser, 3> kRecoveryUsers{{
    {RecoveryUser::Kind::personal, "AF94763F-899B-4129-BF82-FD8C526CCCE9", nullptr},
    {RecoveryUser::Kind::institutional, "BDBAC807-A4F2-424B-BCCE-ACED367BFDE8", "2B2102C6-95CE-4C73-9F7E-13C07BF9C7FE"},
    {RecoveryUser::Kind::cloud, "67B81B1E-3EDF-4188-BAE4-8E117435DC1F", "D640C0C9-7F5A-4092-9D7A-A26ADCF52270"},
}};

// A node of the directory opened by a client. Changes need the node authenticated first.
//
// Errors (domain "DirectoryService"):
//   -52101 the name or password is wrong
//   -52102 the node is not authenticated as a user who may do that
//   -52103 the node has no custom function of that name, or its payload is not what it takes
//   -52104 the node's store cannot be read or written
//   -52105 no record has that name
class DirectoryNode {
public:
    static constexpr auto errorDomain = "DirectoryService";
    enum ErrorCode {
        authenticationFailed = -52101,
        notAuthorized = -52102,
        badFunction = -52103,
        functionFailed = -52104,
        recordNotFound = -52105,
    };
    // The custom function that gives a user a secure token: payload "Enabled" (integer 1),
    // "Recordname" (the user's short or full name) and "Password" (that user's password). The
    // node must be authenticated as an administrator who holds a secure token.
    static inline const QString kSecureTokenSupport = QStringLiteral("SecureTokenSupport");
    // The custom function that removes a recovery user from the data volume: payload "UUID" and,
    // for a recovery user that has one, "External UUID". Removing one the volume does not hold
    // succeeds. The node must be authenticated as a user who holds a secure token.
    static inline const QString kSecureTokenRemoveRecovery = QStringLiteral("SecureTokenRemoveRecovery");
    // Flags of recoveryTypeMask().
    enum RecoveryType { institutionalRecoveryAvailable = 8 };

    virtual ~DirectoryNode() = default;
    // Authenticates the node as the user with that short or full name. Slow: off the GUI thread.
    virtual std::optional<Error> authenticate(const QString& recordName, const QString& password) = 0;
    // Runs a custom function of the node. Slow: off the GUI thread.
    virtual std::optional<Error> customCall(const QString& function, const QVariantMap& payload) = 0;

    // The recovery the machine can set up for its data volume (RecoveryType flags).
    virtual int recoveryTypeMask() = 0;
    // The calls below need the node authenticated as a user who holds a secure token. Slow: off
    // the GUI thread.
    // Creates the personal recovery key: adds the personal recovery user to the volume and
    // returns the key's text (none, with the error, on failure). Never log the key.
    virtual std::optional<QString> createPersonalRecoveryKey(Error* error) = 0;
    // Lets the institution's master password unlock the volume.
    virtual std::optional<Error> setUpInstitutionalRecovery() = 0;
    // Lets the cloud account unlock the volume, with its identity for disk encryption.
    virtual std::optional<Error> setUpCloudRecovery(const QString& identity) = 0;
};

// The machine's directory of local users.
class DirectoryService {
public:
    // Posted on the system center whenever a local user was added or changed (a password, a
    // secure token, a flag).
    static inline const QString kUsersChangedNotification = QStringLiteral("com.orvane.directory.userschanged");

    virtual ~DirectoryService() = default;

    virtual QList<UserRecord> users() const = 0;
    // The user with that numeric id; searchParentNodes also looks in the nodes above the local
    // one (the simulated machine has only the local node).
    virtual std::optional<UserRecord> user(uint userID, bool searchParentNodes) const = 0;
    virtual std::optional<UserRecord> user(const QString& name) const = 0;
    // Whether the password is the named user's current password. Slow by design (the stored
    // hash is made to be expensive to check): never call it on the GUI thread.
    virtual bool verifyPassword(const QString& name, QByteArrayView password) const = 0;
    // Opens the local node; none, with the error, when it cannot be opened.
    virtual std::shared_ptr<DirectoryNode> openLocalNode(Error* error) = 0;
};

} // namespace Platform
