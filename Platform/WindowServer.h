#pragma once

namespace Platform {

// The window server's privacy-indicator settings: whether the indicator for camera and
// microphone use may be suppressed at all, and the flag that suppresses it on external displays
// that are in full screen. Blocking: call it off the GUI thread.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Whether the privacy indicator may be suppressed: any non-zero answer allows it.
    virtual int privacyIndicatorSuppressionAllowed() const = 0;
    // Whether the privacy indicator is suppressed on external displays in full screen.
    virtual bool suppressPrivacyIndicatorOnExternalDisplays() const = 0;
    // Writes that flag. False when the window server could not store it; a write it takes but
    // does not apply answers true, so read the flag back for what it holds.
    virtual bool setSuppressPrivacyIndicatorOnExternalDisplays(bool suppress) = 0;
};

} // namespace Platform
