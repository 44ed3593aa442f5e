/*
 * Seeds the data-sharing settings first, then the enhanced-logging session, then the primary cloud
 * account with its analytics choice. Each group runs only if the one before it succeeded, and the
 * first failure ends the function with its text in *error. The account's name is the key that
 * seedHardenedMode uses to attach devices, so this function has to run before that one.
 */
#include "DemoMachineAnalytics.h"

#include "SimulatedAccessibilityAudioDonation.h"
#include "SimulatedCloudAccounts.h"
#include "SimulatedDiagnosticsSessionService.h"
#include "SimulatedDiagnosticsSubmission.h"
#include "SimulatedPlatform.h"
#include "SimulatedVoiceAssistantSettings.h"

#include "Platform/VoiceAssistantSettings.h"

namespace Simulated::DemoMachine {

bool seedAnalytics(SimulatedPlatform& platform, QString* error)
{
    using Diagnostics = SimulatedDiagnosticsSubmission;
    auto& diagnostics = platform.diagnosticsSubmission();
    if (!diagnostics.store(Diagnostics::kAutoSubmitKey, true, error)
        || !diagnostics.store(Diagnostics::kAppDeveloperSubmitKey, false, error))
        return false;
    // These two calls report into a local string so that *error can carry a prefix naming the
    // group that failed.
    QString reason;
    if (!platform.voiceAssistantSettings().storeStatus(Platform::VoiceAssistantSettingsConnection::optedIn, &reason)
        || !platform.audioDonation().setEnabled(false, &reason)) {
        *error = QStringLiteral("cannot write the data-sharing settings: ") + reason;
        return false;
    }
    // Here an engaged optional means failure, the reverse of the bool setters above.
    if (std::optional<QString> failure = platform.diagnosticsSession().setState(
            Platform::DiagnosticsSessionService::enhancedLoggingAvailable, Platform::DiagnosticsSessionService::unenrolled)) {
        *error = *failure;
        return false;
    }

    SimulatedCloudAccounts::NewAccount account;
    account.name = QStringLiteral("morgan.lee@example.org");
    account.alternateDirectoryID = QStringLiteral("nb-7c41e9a2f0d3");
    account.primary = true;
    account.securityLevel = 4;
    std::optional<QString> failure = platform.cloudAccounts().addAccount(account);
    // The value is stored under the account's name, so the account is added first and a failure
    // there skips this step.
    if (!failure)
        failure = platform.cloudAccounts().setConfigurationValue(
            account.name, QStringLiteral("com.orvane.yendo.config.privacy.nimbra.data"), QStringLiteral("1"));
    if (failure) {
        *error = *failure;
        return false;
    }
    return true;
}

} // namespace Simulated::DemoMachine
