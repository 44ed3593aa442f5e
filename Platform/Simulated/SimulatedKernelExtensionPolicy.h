#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "SimulatedExtensionStore.h"
#include "Platform/KernelExtensionPolicy.h"

#include <atomic>
#include <memory>

namespace Simulated {

class SimulatedLocalAuthentication;

// The kernel-extension policy over the machine's extension store: the kernel records not allowed
// yet are pending; the settings answer the policy's questions. While updates need
// authentication, an update is refused unless its external context passed administrator
// authentication in this process.
class SENTIVA_SIMULATED_EXPORT SimulatedKernelExtensionPolicy final : public Platform::KernelExtensionPolicy {
public:
    SimulatedKernelExtensionPolicy(std::shared_ptr<SimulatedExtensionStore> store,
                                   std::shared_ptr<SimulatedLocalAuthentication> localAuthentication)
        : m_store(std::move(store)), m_localAuthentication(std::move(localAuthentication))
    {
    }

    std::optional<QList<Platform::KernelExtensionPolicyItem>> pendingApprovals() const override;
    bool requiresSecurityDowngrade() const override { return settings().requiresSecurityDowngrade; }
    bool requiresRebootForInstallation() const override { return settings().requiresRebootForInstallation; }
    bool requiresAdministratorToApproveUpdates() const override
    {
        return settings().requiresAdministratorToApproveUpdates;
    }
    bool updatesRequireAuthentication() const override { return settings().updatesRequireAuthentication; }
    std::optional<Platform::Error> update(const QList<Platform::KernelExtensionPolicyItem>& items,
                                          const QByteArray& externalContext) override;

    // Test control: the next update fails.
    void failNextUpdate() { m_failNextUpdate = true; }

private:
    // The stored settings; the defaults when the store cannot be read.
    SimulatedExtensionStore::PolicySettings settings() const;

    std::shared_ptr<SimulatedExtensionStore> m_store;
    std::shared_ptr<SimulatedLocalAuthentication> m_localAuthentication;
    std::atomic<bool> m_failNextUpdate = false;
};

} // namespace Simulated
