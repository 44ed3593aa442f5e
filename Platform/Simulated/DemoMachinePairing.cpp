/*
 * Registers the uniform types of two device models and then stores a pairing verification code; a
 * failure in either registration returns before the code is written.
 */
#include "DemoMachinePairing.h"

#include "PairingSettings.h"
#include "SimulatedDefaults.h"
#include "SimulatedPlatform.h"
#include "SimulatedUniformTypes.h"

namespace Simulated::DemoMachine {

bool seedPairing(SimulatedPlatform& platform, QString* error)
{
    // The two desktop models of the developer-tools pane's sample devices.
    if (!platform.uniformTypes().setDeviceModelType(QStringLiteral("Deskframe 7,2"),
                                                   QStringLiteral("com.orvane.device.deskframe-7-2"), error)
        || !platform.uniformTypes().setDeviceModelType(QStringLiteral("Cubelet 3,1"),
                                                      QStringLiteral("com.orvane.device.cubelet-3-1"), error))
        return false;
    // The code is drawn afresh on each call, so two seeded machines will normally differ here and
    // nothing should expect a fixed value.
    return platform.defaults().setScopedValue(PairingSettings::kDomain, PairingSettings::kVerificationCodeKey,
                                              PairingSettings::randomVerificationCode(), Platform::Defaults::Scope{}, error);
}

} // namespace Simulated::DemoMachine
