#pragma once

#include "Platform/AppLaunchService.h"

#include <atomic>
#include <memory>

namespace Simulated {

class SimulatedWorkspace;

// Applications are registered where they are installed: the machine's Applications folder.
class SimulatedAppLaunchService final : public Platform::AppLaunchService {
public:
    explicit SimulatedAppLaunchService(std::shared_ptr<SimulatedWorkspace> workspace);

    std::optional<QStringList> applicationURLs(const QString& bundleIdentifier) const override;

    // Test control: the next lookup cannot read the registry.
    void failNextLookup() { m_failNextLookup = true; }

private:
    std::shared_ptr<SimulatedWorkspace> m_workspace;
    mutable std::atomic_bool m_failNextLookup = false;
};

} // namespace Simulated
