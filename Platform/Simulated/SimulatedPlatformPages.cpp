#include "SimulatedPlatformPages.h"

#include "SimulatedAccessorySecuritySettings.h"

namespace Simulated {

std::optional<Platform::PlatformPage> SimulatedPlatformPages::page(const QString& name) const
{
    if (name == kAccessorySecurity)
        return Platform::PlatformPage{QUrl(QStringLiteral("qrc:/dovra/pages/AccessorySecurityPage.qml")),
                                      m_accessorySecurity.get()};
    return std::nullopt;
}

} // namespace Simulated
