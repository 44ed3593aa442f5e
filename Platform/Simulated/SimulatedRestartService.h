#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/ActionLog.h"
#include "Platform/RestartService.h"

#include <atomic>
#include <memory>

namespace Simulated {

// Restart and shut down, recorded in the machine's action log ("restart", "shut down"), never
// carried out.
class SENTIVA_SIMULATED_EXPORT SimulatedRestartService final : public Platform::RestartService {
public:
    explicit SimulatedRestartService(std::shared_ptr<Platform::ActionLog> actions) : m_actions(std::move(actions)) {}

    std::optional<Platform::Error> request(Action action) override;

    // Test control: the next request fails.
    void failNextRequest() { m_failNextRequest = true; }

private:
    std::shared_ptr<Platform::ActionLog> m_actions;
    std::atomic<bool> m_failNextRequest = false;
};

} // namespace Simulated
