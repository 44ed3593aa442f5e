#include "DemoMachineSecurity.h"

#include "SimulatedAccessorySecuritySettings.h"
#include "SimulatedDiskEncryptionService.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

bool seedSecurity(SimulatedPlatform& platform, QString* error)
{
    return platform.diskEncryption().setEnabled(true, error)
           && platform.accessorySecurity().setState({true, QStringLiteral("Ask for new accessories")}, error);
}

} // namespace Simulated::DemoMachine
