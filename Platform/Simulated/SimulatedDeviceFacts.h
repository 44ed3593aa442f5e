#pragma once

#include "Machine.h"
#include "Platform/DeviceFacts.h"

namespace Simulated {

// Device facts in device.plist.
class SimulatedDeviceFacts final : public Platform::DeviceFacts {
public:
    explicit SimulatedDeviceFacts(Machine machine) : m_machine(std::move(machine)) {}
    QVariant fact(const QString& name) const override;
    bool setFact(const QString& name, const QVariant& value);

private:
    Machine m_machine;
};

} // namespace Simulated
