#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The device registry's services: the credential manager with a transport-restriction status
// that calls for its profile, and a processor-trace device with development trace and
// streaming, no trace buffer in effect or requested.
bool seedDeviceRegistry(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
