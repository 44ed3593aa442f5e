#pragma once

#include "PlatformError.h"

#include <optional>

namespace Platform {

// Restarting and shutting down the computer. The simulation records the request instead of
// carrying it out.
//
// Errors (domain "RestartService"):
//   -1 the request could not be sent to the system
class RestartService {
public:
    static constexpr auto errorDomain = "RestartService";
    enum ErrorCode { requestFailed = -1 };
    enum class Action { restart, shutDown };

    virtual ~RestartService() = default;

    // Asks the system to carry out the action. Returns the error when the request could not be
    // sent, or none. May block: call it off the GUI thread.
    virtual std::optional<Error> request(Action action) = 0;
};

} // namespace Platform
