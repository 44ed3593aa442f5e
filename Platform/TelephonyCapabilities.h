#pragma once

namespace Platform {

// What the device's telephony can do.
class TelephonyCapabilities {
public:
    virtual ~TelephonyCapabilities() = default;
    // Whether calls can be placed over Wi-Fi (the Wi-Fi calling location client is shown then).
    virtual bool supportsPellumCalling() const = 0;
};

} // namespace Platform
