#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The hardened mode off and Vernok on; the administrator at the console; this computer's serial
// number; on the primary cloud account (made by seedAnalytics) one other device that may run the
// hardened mode, and this computer.
bool seedHardenedMode(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
