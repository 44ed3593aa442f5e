#include "DemoMachinePairing.h"

#include "PairingSettings.h"
#include "SimulatedDefaults.h"
#include "SimulatedPlatform.h"
#include "SimulatedUniformTypes.h"

namespace Simulated::DemoMachine {

bool seedPairing(SimulatedPlatform& platform, QString* error)
{
    // The two desktop models of the developer-tools pane's sample devices.
    if (!platform.uniformTypes().setDeviceModelType(QStringLiteral("Dovradesk12,4"),
                                                   QStringLiteral("com.orvane.device.dovradesk-12-4"), error)
        || !platform.uniformTypes().setDeviceModelType(QStringLiteral("Dovramini8,1"),
                                                      QStringLiteral("com.orvane.device.dovramini-8-1"), error))
        return false;
    return platform.defaults().setScopedValue(PairingSettings::kDomain, PairingSettings::kVerificationCodeKey,
                                              PairingSettings::randomVerificationCode(), Platform::Defaults::Scope{}, error);
}

} // namespace Simulated::DemoMachine
