#pragma once

#include "Platform/PlatformPages.h"

#include <memory>

namespace Simulated {

class SimulatedAccessorySecuritySettings;
class SimulatedSensitiveContentPreferences;
class SimulatedCloudSearchReport;

// The platform's own settings pages, shipped with the simulation as small QML pages over its
// state (Pages/ beside this file).
class SimulatedPlatformPages final : public Platform::PlatformPages {
public:
    explicit SimulatedPlatformPages(std::shared_ptr<SimulatedAccessorySecuritySettings> accessorySecurity)
        : m_accessorySecurity(std::move(accessorySecurity))
    {
    }

    std::optional<Platform::PlatformPage> page(const QString& name) const override;

    // The models of further pages, set once by the platform that makes them.
    void setSensitiveContent(std::shared_ptr<SimulatedSensitiveContentPreferences> preferences)
    {
        m_sensitiveContent = std::move(preferences);
    }
    void setCloudSearchReport(std::shared_ptr<SimulatedCloudSearchReport> report) { m_cloudSearchReport = std::move(report); }

private:
    std::shared_ptr<SimulatedAccessorySecuritySettings> m_accessorySecurity;
    std::shared_ptr<SimulatedSensitiveContentPreferences> m_sensitiveContent;
    std::shared_ptr<SimulatedCloudSearchReport> m_cloudSearchReport;
};

} // namespace Simulated
