/*
 * Switches on the platform's disk encryption, then stores the accessory security state; when the
 * first call fails, the second is not made.
 */
#include "DemoMachineSecurity.h"

#include "SimulatedAccessorySecuritySettings.h"
#include "SimulatedDiskEncryptionService.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

bool seedSecurity(SimulatedPlatform& platform, QString* error)
{
    return platform.diskEncryption().setEnabled(true, error)
           && platform.accessorySecurity().setState({true, QStringLiteral("Ask before a new accessory connects")}, error);
}

} // namespace Simulated::DemoMachine
