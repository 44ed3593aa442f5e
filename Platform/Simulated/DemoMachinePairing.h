#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The developer-tools pairing: the uniform types of the two desktop models the sample devices
// are, and a verification code of six random digits in the pane's defaults domain.
bool seedPairing(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
