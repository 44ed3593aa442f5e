/*
 * Fills the device registry with one credential manager and one processor-trace device, stopping
 * at the first setter that returns false.
 */
#include "DemoMachineDevices.h"

#include "SimulatedDeviceRegistry.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

bool seedDeviceRegistry(SimulatedPlatform& platform, QString* error)
{
    SimulatedDeviceRegistry& registry = platform.deviceRegistry();
    // This comes to 16,777,216 and is passed apart from the allocated and requested sizes, which
    // are both 0.
    constexpr qint64 kTraceBufferSize = 16 * 1024 * 1024;
    return registry.setCredentialManager({/*registered*/ true, /*version*/ 3, /*status*/ 0x400, /*profile*/ 1}, error)
        && registry.setTraceRegistered(true, error)
        && registry.setTraceCapabilities(/*production*/ 0, /*development*/ 1, /*flags*/ 8, error)
        && registry.setTraceBuffer(/*allocated*/ 0, /*requested*/ 0, kTraceBufferSize, error);
}

} // namespace Simulated::DemoMachine
