#pragma once

namespace Platform {

// The device-locating service (finding a lost device): whether it is on. It relies on location
// services, so switching those off is worth a warning while it is on.
class DeviceLocatingService {
public:
    virtual ~DeviceLocatingService() = default;
    virtual bool isEnabled() const = 0;
};

} // namespace Platform
