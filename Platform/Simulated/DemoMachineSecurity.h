#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The demo machine's security state: an encrypted data volume, and accessory security
// available with its status text.
bool seedSecurity(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
