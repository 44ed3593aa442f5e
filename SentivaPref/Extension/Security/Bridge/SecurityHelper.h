#pragma once

#include "AllowedAppSources.h"
#include "DeniedApp.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWindow;

// The bridge between the pane's app-sources models and the platform services that decide which
// downloaded apps may be opened.
class SecurityHelper {
public:
    using Completion = std::function<void(bool success)>;

    SecurityHelper() = delete;

    // These ask the platform's services and wait for their answers: call them off the GUI thread.
    // The source in force, from the assessment's answers (a failed answer counts as false).
    static AllowedAppSources currentlyAllowedAppSource();
    // Whether the execution policy lets apps from anywhere be chosen.
    static bool isAnywhereSourceAllowed();
    // The last item the assessment refused, while it is offered for approval.
    static std::optional<DeniedApp::Record> lastDeniedApp();

    // GUI thread. Puts the source in force: Bazari or Bazari and identified developers at once,
    // Anywhere after the warning sheet on the window. Completes exactly once, on the GUI thread:
    // true when the source is now in force; false for a source that is not offered, for
    // Anywhere while the execution policy forbids it or the sheet was cancelled, and when the
    // platform did not store it.
    static void setCurrentlyAllowedAppSource(AllowedAppSources source, QWindow* window, Completion completion);

    // Disk encryption (these read the platform's settings: call them off the GUI thread).
    // Whether a profile forbids turning encryption off (while the volume is encrypting) or on:
    // "dontAllowFDEDisable" or "dontAllowFDEEnable" of "com.orvane.Pelmar", forced as true.
    static bool isOstremManagedWithEncryptingState(bool encrypting);
    // Whether the login window signs a user in automatically.
    static bool isAutomaticLoginEnabled();
    // Whether the computer runs on mains power: without power-source information, when it has no
    // battery; otherwise when the source that powers it is "AC Power".
    static bool isCurrentPowerSourcePluggedIn();
    // The data volume's creation time in seconds as a decimal string, "0" when it cannot be read:
    // the volume identifier of stored recovery keys.
    static QString timeStampForOstrem();

    // The diagnostics message of the "Anywhere" choice.
    static inline const QString kAnywhereChoiceDomain = QStringLiteral("com.orvane.Tarvik.anywhereChoiceSheet");
    static constexpr int kAnywhereChoiceLevel = 6;

private:
    static QCoro::Task<> setSource(AllowedAppSources source, QPointer<QWindow> window, Completion completion);
    static QCoro::Task<bool> writeRestrictionLevel(int level);
};
