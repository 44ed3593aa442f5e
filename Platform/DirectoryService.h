#pragma once

#include "PlatformError.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantMap>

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

// A node of the directory opened by a client. Changes need the node authenticated first.
//
// Errors (domain "DirectoryService"):
//   -14090 the name or password is wrong
//   -14091 the node is not authenticated as a user who may do that
//   -14092 the node has no custom function of that name, or its payload is not what it takes
//   -14136 no record has that name
//   -14093 the node's store cannot be read or written
class DirectoryNode {
public:
    static constexpr auto errorDomain = "DirectoryService";
    enum ErrorCode {
        authenticationFailed = -14090,
        notAuthorized = -14091,
        badFunction = -14092,
        functionFailed = -14093,
        recordNotFound = -14136,
    };
    // The custom function that gives a user a secure token: payload "Enabled" (integer 1),
    // "Recordname" (the user's short or full name) and "Password" (that user's password). The
    // node must be authenticated as an administrator who holds a secure token.
    static inline const QString kSecureTokenSupport = QStringLiteral("SecureTokenSupport");

    virtual ~DirectoryNode() = default;
    // Authenticates the node as the user with that short or full name. Slow: off the GUI thread.
    virtual std::optional<Error> authenticate(const QString& recordName, const QString& password) = 0;
    // Runs a custom function of the node. Slow: off the GUI thread.
    virtual std::optional<Error> customCall(const QString& function, const QVariantMap& payload) = 0;
};

// The machine's directory of local users.
class DirectoryService {
public:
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
