#pragma once

#include "Machine.h"
#include "Platform/FeatureFlagService.h"

namespace Simulated {

// Feature flags in featureflags.plist: { domain: { feature: bool } }, read on every question.
class SimulatedFeatureFlags final : public Platform::FeatureFlagService {
public:
    explicit SimulatedFeatureFlags(Machine machine) : m_machine(std::move(machine)) {}
    bool isEnabled(const QString& domain, const QString& feature) const override;
    bool setEnabled(const QString& domain, const QString& feature, bool enabled);

private:
    Machine m_machine;
};

} // namespace Simulated
