/*
 * Sets how long the location-access recorder keeps activity and then hands it three sample entries
 * as JSON text, for two of the apps that seedLocationClients adds.
 */
#include "DemoMachineLocationReport.h"

#include "SimulatedLocationService.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

bool seedLocationAccessReport(SimulatedPlatform& platform, QString* error)
{
    SimulatedLocationAccessRecording& recording = platform.location().accessRecording();
    static const char kActivity[] = R"({
  "LocationAccessActivity": [
    {"BundleId": "com.orvane.Fotalia", "Accessed": "2026-12-09T08:14:02Z", "Accuracy": "Precise"},
    {"BundleId": "com.meetly.client", "Accessed": "2026-12-10T17:40:51Z", "Accuracy": "Approximate"},
    {"BundleId": "com.meetly.client", "Accessed": "2026-12-12T07:02:19Z", "Accuracy": "Precise"}
  ]
}
)";
    // The activity is set only if the interval was accepted. An interval of 180 is the six months
    // the header speaks of, counted in days.
    return recording.setInterval(180, error) && recording.setActivity(QByteArray(kActivity), error);
}

} // namespace Simulated::DemoMachine
