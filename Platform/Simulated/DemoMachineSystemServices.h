#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The system components that use location: their bundles in the system Library folder (every
// one but the internal-install monitor), the significant-locations settings bundle with its
// interface file, the telephony daemon, the settings application, and a location client for
// each, some allowed, some recently used. The device can call over Wi-Fi and has device
// locating on.
bool seedSystemServices(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
