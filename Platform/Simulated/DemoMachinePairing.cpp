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
    if (!platform.defaults().setValue(PairingSettings::kDomain, PairingSettings::kVerificationCodeKey,
                                      PairingSettings::randomVerificationCode())) {
        if (error)
            *error = QStringLiteral("cannot write the pairing code");
        return false;
    }
    return true;
}

} // namespace Simulated::DemoMachine
