#pragma once

#include <QString>

#include <functional>

namespace Platform {

// The platform's accessory-security settings: whether accessory security is available on this
// computer, and the short status text of its current choice. The platform's own page for these
// settings is PlatformPages::kAccessorySecurity.
class AccessorySecuritySettings {
public:
    struct State {
        bool available = false;
        QString status;
        bool operator==(const State&) const = default;
    };

    virtual ~AccessorySecuritySettings() = default;

    // The current state. Answered from memory: cheap on any thread.
    virtual State state() const = 0;
    // The current state, and a one-shot observation of it: onChange runs once, at the first change
    // after this read, on any thread. Read again with trackState() to keep following.
    virtual State trackState(std::function<void()> onChange) = 0;
};

} // namespace Platform
