#pragma once

#include "SimulatedCloudAccounts.h"

#include <QMutex>

#include <memory>
#include <vector>

namespace Simulated {

// The account server's state, shared by the store and the controllers it makes, which may outlive
// it: the state file, its lock, and the failures tests have the server answer next.
struct SimulatedCloudAccounts::Shared {
    explicit Shared(QString path) : file(std::move(path)) {}

    StateFile file;
    mutable QMutex mutex;
    std::optional<Platform::AccountAuthenticationError> failUserInformation;
    std::optional<Platform::AccountAuthenticationError> failConfigurationRead;
    std::optional<Platform::AccountAuthenticationError> failConfigurationWrite;
    bool nothingForUserInformation = false;
    bool nothingForAuthenticationAccount = false;
    // Device-list requests the server leaves unanswered (kept, as a server would keep them open).
    std::vector<Platform::AccountAuthenticationController::DeviceListCallback> unanswered;

    // The state for a call of the account server, or the error it answers: the injected one, when
    // there is one (and it is taken). Call with the lock.
    std::optional<Platform::AccountAuthenticationError> serverState(
        std::optional<Platform::AccountAuthenticationError>& injected, QVariantMap* state) const;
};

namespace CloudAccountServer {

// The server's answer for an account it does not have.
Platform::AccountAuthenticationError noAccountError();
// A controller whose calls the server answers from the shared state.
std::shared_ptr<Platform::AccountAuthenticationController> makeController(
    std::shared_ptr<SimulatedCloudAccounts::Shared> shared);

} // namespace CloudAccountServer

} // namespace Simulated
