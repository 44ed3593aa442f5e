#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/DeviceLocatingService.h"

#include <QMutex>

namespace Simulated {

// The device-locating service's switch in devicelocating.plist ({ "Enabled": bool }); off when
// there is no file or it cannot be read.
class SENTIVA_SIMULATED_EXPORT SimulatedDeviceLocatingService final : public Platform::DeviceLocatingService {
public:
    explicit SimulatedDeviceLocatingService(Machine machine) : m_machine(std::move(machine)) {}

    bool isEnabled() const override;
    // The owner's switch. False, with the reason, when the state cannot be read or written.
    bool setEnabled(bool enabled, QString* error = nullptr);

private:
    Machine m_machine;
    mutable QMutex m_mutex;
};

} // namespace Simulated
