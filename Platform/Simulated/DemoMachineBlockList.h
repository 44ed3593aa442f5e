#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The demo machine's contacts and block list: a few contacts; blocked are two contacts (one of
// them without a name), two bare phone numbers and one e-mail address.
bool seedContactsAndBlockList(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
