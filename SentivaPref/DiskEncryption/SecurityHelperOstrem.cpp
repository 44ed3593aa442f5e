// SecurityHelper's disk-encryption questions.
#include "Security/Bridge/SecurityHelper.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"

namespace {

const QString kManagedDomain = QStringLiteral("com.orvane.Pelmar");

} // namespace

bool SecurityHelper::isOstremManagedWithEncryptingState(bool encrypting)
{
    const QString key = encrypting ? QStringLiteral("dontAllowFDEDisable") : QStringLiteral("dontAllowFDEEnable");
    const QVariant value = Platform::defaults().value(kManagedDomain, key);
    return value.typeId() == QMetaType::Bool && value.toBool() && Platform::defaults().isForced(kManagedDomain, key);
}

bool SecurityHelper::isAutomaticLoginEnabled()
{
    return Platform::administration().automaticLoginUser().has_value();
}
