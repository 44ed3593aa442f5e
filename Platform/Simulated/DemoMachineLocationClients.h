#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// Location services on, and the demo apps' location clients, every one inside the machine: apps
// known by bundle identifier only and by bundle path, a helper executable inside an app, a
// plug-in inside an app, an allowed app whose bundle is gone, a whitelisted app and a client no
// list shows; some allowed, some used recently. Expects the demo apps installed.
bool seedLocationClients(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
