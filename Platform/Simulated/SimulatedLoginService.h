#pragma once

#include "Platform/LoginService.h"

#include <memory>

namespace Simulated {

class SimulatedActionLog;

// The login service: a restart for a user is recorded in the action log, never carried out.
class SimulatedLoginService final : public Platform::LoginService {
public:
    explicit SimulatedLoginService(std::shared_ptr<SimulatedActionLog> actions) : m_actions(std::move(actions)) {}

    std::optional<Platform::Error> restartForUser(const QString& userName) override;

private:
    std::shared_ptr<SimulatedActionLog> m_actions;
};

} // namespace Simulated
