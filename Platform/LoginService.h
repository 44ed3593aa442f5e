#pragma once

#include "PlatformError.h"

#include <QString>

#include <optional>

namespace Platform {

// The login service: what the login window and its session manager do for users.
//
// Errors (domain "LoginService"):
//   -1 the request could not be sent
class LoginService {
public:
    static constexpr auto errorDomain = "LoginService";
    enum ErrorCode { requestFailed = -1 };

    virtual ~LoginService() = default;
    // Restarts the user's login session services so that they take changed login settings (an
    // empty name: the current user's). The simulation records it, never runs it.
    virtual std::optional<Error> restartForUser(const QString& userName) = 0;
};

} // namespace Platform
