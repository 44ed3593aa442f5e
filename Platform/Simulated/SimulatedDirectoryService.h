#pragma once

#include "Machine.h"
#include "Platform/DirectoryService.h"

#include <QMutex>

namespace Simulated {

// The machine's local users in users.plist: { users: [ { name, fullName, uid, groups, passwordHash } ] }.
// Passwords are stored only as argon2id hashes. Administrators are the members of "admin".
class SimulatedDirectoryService final : public Platform::DirectoryService {
public:
    explicit SimulatedDirectoryService(Machine machine);

    QList<Platform::UserRecord> users() const override;
    std::optional<Platform::UserRecord> user(uint userID, bool searchParentNodes) const override;
    std::optional<Platform::UserRecord> user(const QString& name) const override;
    bool verifyPassword(const QString& name, QByteArrayView password) const override;

    // What the machine's own tools do. They fail with a reason for a bad name, an empty password,
    // a user that exists (add) or does not (setPassword), or a machine that cannot be written.
    bool addUser(const QString& name, const QString& fullName, QByteArrayView password, bool administrator,
                 QString* error);
    bool setPassword(const QString& name, QByteArrayView password, QString* error);

    static bool isValidUserName(const QString& name);

private:
    QVariantList readUsers() const;
    bool writeUsers(const QVariantList& users, QString* error);

    Machine m_machine;
    mutable QMutex m_writeMutex;
};

} // namespace Simulated
