#pragma once

namespace Platform {

// The hardened-mode manager: the platform's extreme-protection mode.
class HardenedModeManager {
public:
    virtual ~HardenedModeManager() = default;

    // Whether the mode is on. Known to the manager from its start: cheap on any thread.
    virtual bool enabled() const = 0;
};

} // namespace Platform
