#pragma once

#include "Platform/PlatformPages.h"

#include <memory>

namespace Simulated {

class SimulatedAccessorySecuritySettings;

// The platform's own settings pages, shipped with the simulation as small QML pages over its
// state (Pages/ beside this file).
class SimulatedPlatformPages final : public Platform::PlatformPages {
public:
    explicit SimulatedPlatformPages(std::shared_ptr<SimulatedAccessorySecuritySettings> accessorySecurity)
        : m_accessorySecurity(std::move(accessorySecurity))
    {
    }

    std::optional<Platform::PlatformPage> page(const QString& name) const override;

private:
    std::shared_ptr<SimulatedAccessorySecuritySettings> m_accessorySecurity;
};

} // namespace Simulated
