#pragma once

#include "Machine.h"
#include "Platform/ConfigurationProfiles.h"
#include "StateFile.h"

#include <QMutex>

namespace Simulated {

// What the installed configuration profiles manage, kept in the machine's profiles.plist: one
// entry per managed setting, absent while no profile manages it.
//   "AccessibilityManagedBundleIdentifiers"  [ bundle identifier, … ]
class SimulatedConfigurationProfiles final : public Platform::ConfigurationProfiles {
public:
    static const QString kAccessibilityKey;

    explicit SimulatedConfigurationProfiles(const Machine& machine);

    std::optional<QStringList> managedAccessibilityBundleIdentifiers() const override;

    // ---- what the machine's own tools do ------------------------------------------------
    // Letters, digits, '-' and '.', in parts that are not empty, at most 255 characters.
    static bool isValidBundleIdentifier(const QString& identifier);
    // Installs (a list, maybe empty) or removes (none) the profile setting. Refuses an invalid
    // bundle identifier, changing nothing.
    bool setManagedAccessibilityBundleIdentifiers(const std::optional<QStringList>& identifiers,
                                                  QString* error = nullptr);

private:
    StateFile m_file;
    mutable QMutex m_mutex;
};

} // namespace Simulated
