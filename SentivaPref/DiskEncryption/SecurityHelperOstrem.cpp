// SecurityHelper's disk-encryption questions.
#include "Security/Bridge/SecurityHelper.h"

#include "ZVFSController.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/PowerSources.h"

namespace {

const QString kManagedDomain = QStringLiteral("com.orvane.Pelmar");

} // namespace

bool SecurityHelper::isOstremManagedWithEncryptingState(bool encrypting)
{
    // The key looked up forbids the change that would leave the asked state: with encrypting true
    // it is the one against disabling, with false the one against enabling.
    const QString key = encrypting ? QStringLiteral("dontAllowFDEDisable") : QStringLiteral("dontAllowFDEEnable");
    const QVariant value = Platform::defaults().value(kManagedDomain, key);
    // Only a forced boolean true counts: a missing value, the string "true", the number 1 or a
    // true that is not forced all give false.
    return value.typeId() == QMetaType::Bool && value.toBool() && Platform::defaults().isForced(kManagedDomain, key);
}

bool SecurityHelper::isAutomaticLoginEnabled()
{
    return Platform::administration().automaticLoginUser().has_value();
}

bool SecurityHelper::isCurrentPowerSourcePluggedIn()
{
    const std::optional<QString> type = Platform::powerSources().providingPowerSourceType();
    // Without a reported power source, a machine with no battery counts as plugged in.
    if (!type)
        return !Platform::administration().hasBattery();
    return *type == Platform::PowerSources::kACPower;
}

QString SecurityHelper::timeStampForOstrem()
{
    return ZVFSController::timeStamp();
}
