#pragma once

#include "PlatformError.h"

#include <QImage>

#include <functional>
#include <optional>

namespace Platform {

// The diagnostics-session service: whether enhanced logging is available, running or ready for
// review, or whether the computer should restart into diagnostics mode. One shared instance.
class DiagnosticsSessionService {
public:
    // Session statuses the pane tells apart; the service has others.
    enum SessionStatus : int {
        unknown = 0,
        enhancedLoggingAvailable = 3,
        activeEnhancedLogging = 4,
        diagnosticsMode = 5,
    };
    // Enhanced-logging statuses.
    enum EnhancedLoggingStatus : int { unenrolled = 0, enrolled = 1, readyForReview = 2 };

    using StatusCompletion = std::function<void(int sessionStatus, std::optional<Error> error)>;

    virtual ~DiagnosticsSessionService() = default;
    // Answers once, later, on a worker thread of the service.
    virtual void requestSessionStatus(StatusCompletion completion) = 0;
    // Answers at once.
    virtual int enhancedLoggingStatus() const = 0;
    // Opens the application that belongs to a session status (reports nothing).
    virtual void openApplication(int sessionStatus) = 0;
    // Restarts the computer into diagnostics mode (reports nothing).
    virtual void restartIntoDiagnosticsMode() = 0;
    // The diagnostics-mode icon at about that size; a null image when the service has none.
    virtual QImage diagnosticsModeIcon(int size) const = 0;
};

} // namespace Platform
