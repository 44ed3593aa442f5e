/*
 * Seeds the facts about this computer, then the two protection switches, then the devices on the
 * cloud account. The account must already exist under the same name, and the console-user fact set
 * here is needed by seedLocalNetworkAndAdvertising, so this function belongs between seedAnalytics
 * and that one.
 */
#include "DemoMachineHardenedMode.h"

#include "ConsoleUser.h"
#include "SimulatedClock.h"
#include "SimulatedCloudAccounts.h"
#include "SimulatedDeviceFacts.h"
#include "SimulatedHardenedModeManager.h"
#include "SimulatedIntegrityProtection.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

bool seedHardenedMode(SimulatedPlatform& platform, QString* error)
{
    // Used twice, as the computer's own fact and in the account's device list, so that the list's
    // second entry can be matched to this computer.
    const QString serialNumber = QStringLiteral("DV-2048-7731");
    if (!platform.deviceFacts().setFact(QString::fromLatin1(kConsoleUserFact), QStringLiteral("morgan"), error)
        || !platform.deviceFacts().setFact(QStringLiteral("SerialNumber"), serialNumber, error))
        return false;
    if (!platform.hardenedMode().setEnabled(false, error) || !platform.integrityProtection().setEnabled(true, error))
        return false;

    const QString account = QStringLiteral("morgan.lee@example.org");
    // Read once from the simulated clock, so the first device's time is exactly 7200 seconds, or
    // two hours, before this computer's.
    const QDateTime now = platform.clock().now();
    std::optional<QString> failure = platform.cloudAccounts().addDevice(
        account, {QStringLiteral("TV-5519-0264"), now.addSecs(-2 * 3600), QStringLiteral("Telvos"), QStringLiteral("17.2.1")});
    if (!failure)
        failure = platform.cloudAccounts().addDevice(
            account, {serialNumber, now, QStringLiteral("DovraOS"), QStringLiteral("14.4")});
    if (failure) {
        *error = *failure;
        return false;
    }
    return true;
}

} // namespace Simulated::DemoMachine
