#pragma once

#include <QVariantMap>

#include <optional>

namespace Platform {

// The key-bag service of the device's protected storage.
class KeyBag {
public:
    // The grace period after the screen locks before a password is asked for, in seconds.
    static constexpr qint64 kNoPasswordRequired = 0x7FFFFFFF;

    virtual ~KeyBag() = default;
    // The device's grace-period settings: "GracePeriod" (seconds; kNoPasswordRequired: no password
    // is asked for), or none when the service has none to give.
    virtual std::optional<QVariantMap> gracePeriod() const = 0;
};

} // namespace Platform
