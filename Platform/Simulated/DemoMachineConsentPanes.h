#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The demo machine's settings behind the consent panes: the window server allows the privacy
// indicator to be suppressed (and shows it), and a profile manages one app's accessibility.
bool seedConsentPaneSettings(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
