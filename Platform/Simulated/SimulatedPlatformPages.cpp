/*
 * Maps a page name to the QML page to load and the object that serves it, as a plain pointer
 * without ownership.
 */
#include "SimulatedPlatformPages.h"

#include "SimulatedAccessorySecuritySettings.h"
#include "SimulatedCloudSearchReport.h"
#include "SimulatedSensitiveContentPreferences.h"

namespace Simulated {

std::optional<Platform::PlatformPage> SimulatedPlatformPages::page(const QString& name) const
{
    if (name == kAccessorySecurity)
        return Platform::PlatformPage{QUrl(QStringLiteral("qrc:/dovra/pages/AccessorySecurityPage.qml")),
                                      m_accessorySecurity.get()};
    // A page whose object has not been set yet is treated like an unknown name, so the caller
    // never gets a page with a null object here.
    if (name == kSensitiveContent && m_sensitiveContent)
        return Platform::PlatformPage{QUrl(QStringLiteral("qrc:/dovra/pages/SensitiveContentPage.qml")),
                                      m_sensitiveContent.get()};
    if (name == kCloudSearchReport && m_cloudSearchReport)
        return Platform::PlatformPage{QUrl(QStringLiteral("qrc:/dovra/pages/CloudSearchReportPage.qml")),
                                      m_cloudSearchReport.get()};
    return std::nullopt;
}

} // namespace Simulated
