#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/AppLaunchService.h"

#include <atomic>
#include <memory>

namespace Platform {
class ActionLog;
}

namespace Simulated {

class SimulatedWorkspace;

// Applications are registered where they are installed: the machine's apps folder (Apps/).
// Opening items is recorded in the action log, never done.
class SENTIVA_SIMULATED_EXPORT SimulatedAppLaunchService final : public Platform::AppLaunchService {
public:
    SimulatedAppLaunchService(std::shared_ptr<SimulatedWorkspace> workspace, std::shared_ptr<Platform::ActionLog> actions);

    std::optional<QStringList> applicationURLs(const QString& bundleIdentifier) const override;
    int openWithSpecification(const Platform::LaunchSpecification& specification) override;

    // Test control: the next lookup cannot read the registry.
    void failNextLookup() { m_failNextLookup = true; }
    // Test control: the next open fails with that status.
    void failNextOpen(int status) { m_failNextOpen = status; }

private:
    std::shared_ptr<SimulatedWorkspace> m_workspace;
    std::shared_ptr<Platform::ActionLog> m_actions;
    mutable std::atomic_bool m_failNextLookup = false;
    std::atomic_int m_failNextOpen = opened;
};

} // namespace Simulated
