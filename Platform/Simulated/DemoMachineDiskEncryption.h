#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The demo's encrypted data volume keeps a personal recovery key; the user's trust circle has one
// trusted device and password-store sync on.
bool seedDiskEncryption(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
