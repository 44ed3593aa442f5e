/*
 * Seeds the recovery mechanism before the trust circle's peer count and sync switch; a failing
 * setter ends the chain, so the later ones are not called.
 */
#include "DemoMachineDiskEncryption.h"

#include "SimulatedDiskEncryptionService.h"
#include "SimulatedPlatform.h"
#include "SimulatedTrustCircle.h"

namespace Simulated::DemoMachine {

bool seedDiskEncryption(SimulatedPlatform& platform, QString* error)
{
    return platform.diskEncryption().setMechanisms(Platform::RecoveryMechanism::personal, error)
        && platform.trustCircle().setTrustedPeers(1, error) && platform.trustCircle().setSecrelleSyncEnabled(true, error);
}

} // namespace Simulated::DemoMachine
