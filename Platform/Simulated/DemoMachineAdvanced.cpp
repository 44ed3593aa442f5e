/*
 * Seeds the demo's token sign-in flag, shared settings-lock rights and log-out delay in three
 * separate stores. The three steps run in that order and stop at the first failure, whose text
 * goes to *error; steps already done are not undone here.
 */
#include "DemoMachineAdvanced.h"

#include "SimulatedAuthorizationDatabase.h"
#include "SimulatedDefaults.h"
#include "SimulatedPlatform.h"
#include "SimulatedUserAuthentication.h"

namespace Simulated::DemoMachine {

QStringList settingsLockRights()
{
    return {QStringLiteral("system.preferences"),         QStringLiteral("system.preferences.energysaver"),
            QStringLiteral("system.preferences.network"), QStringLiteral("system.preferences.printing"),
            QStringLiteral("system.preferences.sharing"), QStringLiteral("system.preferences.updrell"),
            QStringLiteral("system.preferences.startupdisk"), QStringLiteral("system.preferences.brevast")};
}

bool seedAdvancedSettings(SimulatedPlatform& platform, QString* error)
{
    std::optional<QString> failure = platform.userAuthentication().setFlag(
        QStringLiteral("morgan"), SimulatedUserAuthentication::Flag::tokenAuthentication, true);
    // The first failure is kept: this store is left alone once the flag could not be set.
    if (!failure)
        failure = platform.authorizationDatabase().setShared(settingsLockRights(), true);
    if (failure) {
        *error = *failure;
        return false;
    }
    // The zero is written as a qint64 so the stored value has an integer type of fixed width.
    return platform.defaults().setScopedValue(Platform::Defaults::kAnyApplication,
                                              QStringLiteral("com.orvane.autologout.AutoLogOutDelay"), qint64(0),
                                              Platform::Defaults::Scope{}, error);
}

} // namespace Simulated::DemoMachine
