#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StoreFile.h"
#include "Platform/FeatureFlagService.h"

namespace Simulated {

// Feature flags in featureflags.plist: { domain: { feature: bool } }, read on every question.
class SENTIVA_SIMULATED_EXPORT SimulatedFeatureFlags final : public Platform::FeatureFlagService {
public:
    explicit SimulatedFeatureFlags(const Machine& machine);
    bool isEnabled(const QString& domain, const QString& feature) const override;
    // False, with the reason, for a bad domain or feature name or a store that cannot be read or written.
    bool setEnabled(const QString& domain, const QString& feature, bool enabled, QString* error = nullptr);

private:
    StoreFile m_store;
};

} // namespace Simulated
