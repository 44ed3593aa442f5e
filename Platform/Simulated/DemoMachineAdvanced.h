#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QString>
#include <QStringList>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The rights the settings lock shares or locks together.
SENTIVA_SIMULATED_EXPORT QStringList settingsLockRights();

// The administrator signs in with a token; the settings-lock rights are shared; automatic log-out
// is off (a delay of 0 for every user of this computer).
bool seedAdvancedSettings(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
