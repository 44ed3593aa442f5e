#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The uniform-type service: the type identifier that stands for a thing the platform knows by
// another name, such as a computer's hardware model code ("Deskframe 7,2").
class UniformTypes {
public:
    virtual ~UniformTypes() = default;
    // The type of the device with that model code, or none when the platform knows no type for it.
    virtual std::optional<QString> typeForDeviceModelCode(const QString& modelCode) const = 0;
};

} // namespace Platform
