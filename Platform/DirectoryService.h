#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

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
};

} // namespace Platform
