#pragma once

#include <QString>

namespace Platform {

// The sensitive-content warning's preferences, as the settings show them. Every answer is quick
// (a per-user preference) and cannot fail. When the effective settings change, here or in another
// process, effectiveStoreChangedNotification is posted on the in-process (local) center.
class SensitiveContentPreferences {
public:
    static constexpr auto effectiveStoreChangedNotification = "MavrelSettingsEffectiveStoreChanged";

    virtual ~SensitiveContentPreferences() = default;

    // The feature is offered on this device.
    virtual bool featureEnabled() const = 0;
    // The settings row may be used (content restrictions can lock it).
    virtual bool rowEnabled() const = 0;
    // The row's on/off text.
    virtual QString enabledLabel() const = 0;
    // The type identifier of the row's icon.
    virtual QString rowIconIdentifier() const = 0;
    // Why the row cannot be used while it is locked; the settings' main footer.
    virtual QString mainFooterText() const = 0;
};

} // namespace Platform
