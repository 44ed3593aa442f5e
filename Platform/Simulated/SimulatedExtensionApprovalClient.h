#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "SimulatedExtensionStore.h"
#include "Platform/ExtensionApprovalClient.h"

#include <atomic>
#include <memory>

namespace Simulated {

// The extension-approval client over the machine's extension store: the system records not
// enabled yet are pending.
class SENTIVA_SIMULATED_EXPORT SimulatedExtensionApprovalClient final : public Platform::ExtensionApprovalClient {
public:
    explicit SimulatedExtensionApprovalClient(std::shared_ptr<SimulatedExtensionStore> store) : m_store(std::move(store))
    {
    }

    std::optional<QList<Platform::ExtensionApprovalRecord>> listPendingApprovalExtensions(
        std::optional<Platform::Error>* error) const override;
    std::optional<Platform::Error> update(const QList<Platform::ExtensionApprovalRecord>& records) override;

    // Test control: the next update fails.
    void failNextUpdate() { m_failNextUpdate = true; }

private:
    std::shared_ptr<SimulatedExtensionStore> m_store;
    std::atomic<bool> m_failNextUpdate = false;
};

} // namespace Simulated
