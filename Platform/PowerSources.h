#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The power-source information of the computer.
class PowerSources {
public:
    // The type of the source that powers a computer on mains power.
    static inline const QString kACPower = QStringLiteral("AC Power");

    virtual ~PowerSources() = default;
    // The type of the source the computer runs on now ("AC Power", "Battery Power"); none when the
    // platform has no power-source information.
    virtual std::optional<QString> providingPowerSourceType() const = 0;
};

} // namespace Platform
