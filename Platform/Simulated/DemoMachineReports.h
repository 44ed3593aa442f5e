#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The sensitive-content warning is offered and on; the device may keep the intelligence report,
// which keeps seven days, with a small report; the cloud account's search report is on.
bool seedReports(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
