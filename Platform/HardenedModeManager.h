#pragma once

#include "PlatformError.h"

#include <QVariantMap>

#include <functional>
#include <optional>

namespace Platform {

// The hardened-mode manager: the platform's extreme-protection mode.
//
// Errors of setEnabled (domain "HardenedModeManager"):
//   -1 not permitted: the current user is no administrator
//   -2 failed: the manager could not take the request
class HardenedModeManager {
public:
    static constexpr auto errorDomain = "HardenedModeManager";
    enum ErrorCode { notPermitted = -1, failed = -2 };
    // The option of setEnabled: a Boolean, whether the request goes to all the user's devices.
    static constexpr auto allDevicesOption = "allDevices";

    using Completion = std::function<void(std::optional<Error>)>;

    virtual ~HardenedModeManager() = default;

    // Whether the mode is on. Known to the manager from its start: cheap on any thread.
    virtual bool enabled() const = 0;

    // Asks the manager to turn the mode on or off; it takes effect when the computer restarts.
    // Returns at once; the completion runs once, on a worker thread, with an error or none.
    virtual void setEnabled(bool enabled, const QVariantMap& options, Completion completion) = 0;
};

} // namespace Platform
