#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The location-access recorder keeps six months, with a few days of recorded activity of the
// demo's location apps.
bool seedLocationAccessReport(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
