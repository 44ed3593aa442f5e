#pragma once

#include "Platform/DeviceFacts.h"
#include "Platform/PowerSources.h"

#include <memory>

namespace Simulated {

// The power-source information from the device facts: "PowerSource" is the type of the source the
// computer runs on ("AC Power", "Battery Power"); without it there is no information.
class SimulatedPowerSources final : public Platform::PowerSources {
public:
    explicit SimulatedPowerSources(std::shared_ptr<Platform::DeviceFacts> facts) : m_facts(std::move(facts)) {}

    std::optional<QString> providingPowerSourceType() const override
    {
        const QVariant type = m_facts->fact(QStringLiteral("PowerSource"));
        if (type.typeId() != QMetaType::QString)
            return std::nullopt;
        return type.toString();
    }

private:
    std::shared_ptr<Platform::DeviceFacts> m_facts;
};

} // namespace Simulated
