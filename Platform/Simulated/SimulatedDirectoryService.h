#pragma once

#include "Machine.h"
#include "StoreFile.h"
#include "Platform/DirectoryService.h"

#include <QMutex>

namespace Simulated {

// The machine's local users in users.plist: { users: [ { name, fullName, uid, groups, passwordHash, uuid } ] }.
// Passwords are stored only as argon2id hashes; a new user gets a random UUID. Administrators are
// the members of "admin". A file that cannot be read has no users for the queries (the failure is
// logged) and refuses changes.
class SimulatedDirectoryService final : public Platform::DirectoryService {
public:
    explicit SimulatedDirectoryService(const Machine& machine);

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

private:
    QVariantList readUsers() const;
    bool addUserWithHash(const QString& name, const QString& fullName, const QByteArray& hash, bool administrator,
                         QString* error);
    bool updateUsers(const std::function<bool(QVariantList& users, QString* error)>& change, QString* error);

    StoreFile m_store;
    QMutex m_writeMutex;
};

} // namespace Simulated
