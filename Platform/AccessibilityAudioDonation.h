#pragma once

#include <QString>

namespace Platform {

// The accessibility audio-donation setting: whether recordings of this user's voice may help to
// improve the assistive voice features. Fast to read and write (a per-user preference).
class AccessibilityAudioDonation {
public:
    // Posted on the in-process (local) notification center whenever the setting changed, here or
    // in another process.
    static constexpr auto changedNotification = "com.orvane.accessibility.audiodonation.changed";

    virtual ~AccessibilityAudioDonation() = default;
    virtual bool isEnabled() const = 0;
    // False when the setting could not be stored.
    virtual bool setEnabled(bool enabled) = 0;
};

} // namespace Platform
