#pragma once

#include <QString>

#include <cstdint>

// The platform feature flags the pane asks about. Nothing is cached: every question goes to
// the feature-flag service.
enum class FeatureFlags : std::uint8_t {
    remoteDesktop,
    pairingInterface,
    Vyndo,
    pasteboardAccess,
    ExtollaExtensibleEnablement,
    orlavi,
    ruvello,
    ostremByDefault,
    ferrolet,
};

namespace FeatureFlag {
QString domain(FeatureFlags flag);
QString feature(FeatureFlags flag);
bool isEnabled(FeatureFlags flag);
} // namespace FeatureFlag
