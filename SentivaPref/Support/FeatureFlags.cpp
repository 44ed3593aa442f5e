/*
 * Translates each flag into the domain and feature names the platform service knows it by, then
 * asks the service. keyOf holds the whole mapping, and domain, feature and isEnabled all read from
 * it, so a flag's names change in one place.
 */
#include "FeatureFlags.h"

#include "Platform/FeatureFlagService.h"
#include "Platform/Platform.h"

namespace {

struct FlagKey {
    const char* domain;
    const char* feature;
};

constexpr FlagKey keyOf(FeatureFlags flag)
{
    switch (flag) {
    case FeatureFlags::remoteDesktop: return {"Quennet", "ScreenCaptureAlert"};
    case FeatureFlags::pairingInterface: return {"SentivaPref", "pairingInterface"};
    case FeatureFlags::Vyndo: return {"SentivaPref", "Vyndo"};
    case FeatureFlags::pasteboardAccess: return {"Basiva", "BasivaPasteboardVerification"};
    case FeatureFlags::ExtollaExtensibleEnablement: return {"Extolla", "extensible_enablement"};
    case FeatureFlags::orlavi: return {"Locavo", "Orlavi"};
    case FeatureFlags::ruvello: return {"Telvaro", "Ruvello"};
    case FeatureFlags::ostremByDefault: return {"Onvella", "ostrem_by_default"};
    case FeatureFlags::ferrolet: return {"Updrell", "Ferrolet"};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new flag without names.
    return {"", ""};
}

} // namespace

namespace FeatureFlag {

QString domain(FeatureFlags flag) { return QString::fromLatin1(keyOf(flag).domain); }

QString feature(FeatureFlags flag) { return QString::fromLatin1(keyOf(flag).feature); }

bool isEnabled(FeatureFlags flag) { return Platform::featureFlags().isEnabled(domain(flag), feature(flag)); }

} // namespace FeatureFlag
