/*
 * Seeds the privacy-indicator settings in the window server and then the profile-managed
 * accessibility list; the chain of && stops at the first setter that fails and leaves its reason
 * in *error.
 */
#include "DemoMachineConsentPanes.h"

#include "SimulatedConfigurationProfiles.h"
#include "SimulatedPlatform.h"
#include "SimulatedWindowServer.h"

namespace Simulated::DemoMachine {

bool seedConsentPaneSettings(SimulatedPlatform& platform, QString* error)
{
    SimulatedWindowServer& windowServer = platform.windowServer();
    return windowServer.setSuppressionAllowed(true, error) && windowServer.setSuppressed(false, error) &&
           platform.configurationProfiles().setManagedAccessibilityBundleIdentifiers(
               QStringList{QStringLiteral("com.codelane.ide")}, error);
}

} // namespace Simulated::DemoMachine
