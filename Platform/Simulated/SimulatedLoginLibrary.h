#pragma once

#include "Platform/ActionLog.h"
#include "Platform/LoginLibrary.h"

#include <memory>

namespace Simulated {

class SimulatedDirectoryService;

// The login library: its announcements and password-store changes are recorded in the action
// log ("login: screen-lock preferences changed", "login: password store of NAME changed"). A user
// the directory does not know has no password store.
class SimulatedLoginLibrary final : public Platform::LoginLibrary {
public:
    SimulatedLoginLibrary(std::shared_ptr<Platform::ActionLog> actions, std::shared_ptr<SimulatedDirectoryService> directory)
        : m_actions(std::move(actions)), m_directory(std::move(directory))
    {
    }
    void screenLockPreferencesChanged() override;
    int changeLoginStorePassword(const QString& userName, QByteArrayView oldPassword, QByteArrayView newPassword) override;

private:
    std::shared_ptr<Platform::ActionLog> m_actions;
    std::shared_ptr<SimulatedDirectoryService> m_directory;
};

} // namespace Simulated
