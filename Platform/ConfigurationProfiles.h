#pragma once

#include <QStringList>

#include <optional>

namespace Platform {

// The configuration-profile service: what the profiles installed on the computer manage. One
// query per managed setting; each answers nullopt when no installed profile says anything about
// that setting, which differs from a profile that names nothing (an empty answer). Blocking:
// call it off the GUI thread.
class ConfigurationProfiles {
public:
    virtual ~ConfigurationProfiles() = default;

    // The bundle identifiers of the apps whose use of accessibility a profile manages.
    virtual std::optional<QStringList> managedAccessibilityBundleIdentifiers() const = 0;
};

} // namespace Platform
