#pragma once

#include <QString>

namespace Platform {

// The feature-flag service. Answers are read afresh on every question.
class FeatureFlagService {
public:
    virtual ~FeatureFlagService() = default;
    virtual bool isEnabled(const QString& domain, const QString& feature) const = 0;
};

} // namespace Platform
