#pragma once

#include "Platform/DirectoryService.h"

namespace Simulated {

class SimulatedDirectoryService;

// The directory's local node: authenticating checks the password; its custom functions give a
// secure token, or remove a recovery user, on the authenticated token holder's authority, and so
// does setting up the data volume's recovery.
class SimulatedLocalNode final : public Platform::DirectoryNode {
public:
    explicit SimulatedLocalNode(SimulatedDirectoryService& directory) : m_directory(directory) {}
    ~SimulatedLocalNode() override;

    // An error of the node's domain.
    static Platform::Error nodeError(int code, const QString& message);

    std::optional<Platform::Error> authenticate(const QString& recordName, const QString& password) override;
    std::optional<Platform::Error> customCall(const QString& function, const QVariantMap& payload) override;
    int recoveryTypeMask() override;
    std::optional<QString> createPersonalRecoveryKey(Platform::Error* error) override;
    std::optional<Platform::Error> setUpInstitutionalRecovery() override;
    std::optional<Platform::Error> setUpCloudRecovery(const QString& identity) override;

private:
    std::optional<Platform::Error> checkTokenHolder() const;
    std::optional<Platform::Error> addRecoveryUser(Platform::RecoveryUser::Kind kind);
    std::optional<Platform::Error> removeRecovery(const QVariantMap& payload);

    SimulatedDirectoryService& m_directory;
    QString m_name;
    QString m_password;
};

} // namespace Simulated
