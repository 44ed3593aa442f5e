#pragma once

#include "Platform/AuthorizationServices.h"
#include "Platform/PlatformError.h"

#include <functional>
#include <memory>
#include <optional>

class QWindow;

// Runs the administration library's authenticated operation for a window and hands its outcome
// to a completion, exactly once: an authorization, an error, or both.
class Authentication {
public:
    using Completion = std::function<void(std::shared_ptr<Platform::Authorization>, std::optional<Platform::Error>)>;

    // The pane's own authorization errors (domain "Authentication.AuthenticationError").
    struct AuthenticationError {
        static constexpr auto domain = "Authentication.AuthenticationError";
        enum Code {
            noWindow = 1,         // no window to show the prompt on
            noAuthorization = 2,  // the operation ended with neither an authorization nor an error
        };
        static Platform::Error noWindowError(const QString& reason);
        static Platform::Error noAuthorizationError(const QString& reason);
    };

    Authentication() = delete;

    // With a window: prompts over it and completes on the GUI thread once the user answered. An
    // answer with code -3 (a prompt is already showing) is logged and passed on as an error; an
    // answer with neither authorization nor error becomes noAuthorizationError. Without a window:
    // logs "Missing window!" and completes at once with noWindowError("Missing window!").
    static void perform(QWindow* window, Completion completion);

    // The administration library's authenticated operation over the (non-null) window, its answer
    // passed on as the library gives it, on the GUI thread: every road of the pane to the
    // administrator prompt goes through here, perform() too.
    //
    // The host left the pane or revealed a place in it (PaneSelection::promptsWithdrawn): every
    // authorization asked for and not answered yet is answered at once as the prompt's Cancel
    // answers it, its prompt taken away, and what the library answers after that (a password
    // that was being checked, credentials the library held) is not taken in.
    static void authenticate(QWindow* window, Completion completion);

    // The outcome filter applied to every answer of the authenticated operation.
    static void deliver(const Completion& completion, std::shared_ptr<Platform::Authorization> authorization,
                        std::optional<Platform::Error> error);

    // The answer of an authorization whose prompt was taken away, as its Cancel answers it; `why`
    // says why it was taken away.
    static Platform::Error withdrawn(const QString& why);

private:
    static void withdrawAll(const QString& why);
};
