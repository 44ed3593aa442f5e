#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The demo's data-sharing settings, an enhanced-logging session on offer, and a primary cloud
// account that may share its analytics, with sharing on.
bool seedAnalytics(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
