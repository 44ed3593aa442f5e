#pragma once

#include "Platform/ProcessInfo.h"

#include <memory>

namespace Platform {
class DeviceFacts;
class DirectoryService;
}

namespace Simulated {

// The pane runs as the user at the console: the directory's user named by the device fact
// "ConsoleUser" (none without one).
class SimulatedProcessInfo final : public Platform::ProcessInfo {
public:
    SimulatedProcessInfo(std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                         std::shared_ptr<Platform::DirectoryService> directory)
        : m_deviceFacts(std::move(deviceFacts)), m_directory(std::move(directory))
    {
    }
    std::optional<unsigned> realUserID() const override;

private:
    std::shared_ptr<Platform::DeviceFacts> m_deviceFacts;
    std::shared_ptr<Platform::DirectoryService> m_directory;
};

} // namespace Simulated
