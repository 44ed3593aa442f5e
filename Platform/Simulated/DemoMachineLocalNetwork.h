#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The console user's local-network configuration, with decisions for three demo apps (one
// denied) and for an app that is not installed (named by its rule's path); the standard user's
// own configuration; and personalized ads on, with the switch offered. Needs the users and the
// console user.
bool seedLocalNetworkAndAdvertising(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
