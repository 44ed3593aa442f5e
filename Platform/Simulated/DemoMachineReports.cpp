/*
 * Seeds three independent reporting features in turn: the sensitive-content warning, the
 * intelligence report and the cloud search report. A failing step returns at once with *error set
 * by the setter, and the features after it stay untouched.
 */
#include "DemoMachineReports.h"

#include "SimulatedCloudSearchReport.h"
#include "SimulatedIntelligenceReport.h"
#include "SimulatedPlatform.h"
#include "SimulatedSensitiveContentPreferences.h"

namespace Simulated::DemoMachine {

bool seedReports(SimulatedPlatform& platform, QString* error)
{
    using Preferences = SimulatedSensitiveContentPreferences;
    QString unannounced;  // nothing observes a machine being seeded
    SimulatedSensitiveContentPreferences& sensitive = platform.sensitiveContent();
    // The feature key is written before the key that switches the warning on, and the second write
    // is skipped if the first fails.
    if (!sensitive.setValue(Preferences::kFeatureEnabledKey, true, error, &unannounced)
        || !sensitive.setValue(Preferences::kEnabledKey, true, error, &unannounced))
        return false;

    // A raw string keeps the JSON's quotes unescaped; its three entries cover both kinds of
    // processing, on the device and on a server.
    static const char kReport[] = R"({
  "IntelligenceReport": [
    {"Timestamp": "2026-12-11T09:12:40Z", "Feature": "Orvane Textcraft", "Request": "Summarize", "Processing": "OnDevice"},
    {"Timestamp": "2026-12-12T14:03:11Z", "Feature": "Orvane Sketchbook", "Request": "Generate", "Processing": "ServerCompute"},
    {"Timestamp": "2026-12-14T18:47:55Z", "Feature": "Orvane Inbox", "Request": "Digest", "Processing": "OnDevice"}
  ]
}
)";
    SimulatedIntelligenceReport& report = platform.intelligenceReport();
    // The duration is in seconds: 7 * 24 * 3600 = 604800. Eligibility and duration are set before
    // the report itself.
    if (!report.setEligible(true, error) || !report.setDuration(604800, error) || !report.setReport(QByteArray(kReport), error))
        return false;
    return platform.cloudSearchReport().setState(SimulatedCloudSearchReport::State::on, error);
}

} // namespace Simulated::DemoMachine
