#pragma once

#include "Platform/PlatformExport.h"
#include "DirectoryService.h"
#include "PlatformError.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace Platform {

// A local-authentication context: what a password sheet collected, checks of it, and the
// policies the user passed on it.
//
// Errors (domain "LocalAuthentication"):
//   -1 failed: no credential of that type is available, or the policy cannot be evaluated now
//   -2 user cancel: the user closed the sheet or the prompt
//   -4 not interactive: the sheet has no window to be shown on
class LocalAuthenticationContext {
public:
    static constexpr auto errorDomain = "LocalAuthentication";
    enum ErrorCode { failed = -1, userCancel = -2, notInteractive = -4 };
    // The policies a context is evaluated for, numbered as the platform numbers them.
    enum class Policy : int {
        deviceOwnerAuthentication = 2,       // the device's owner proves it is them
        administratorAuthentication = 1014,  // an administrator signs in with name and password
    };
    using EvaluationReply = std::function<void(bool success, std::optional<Error> error)>;
    enum CredentialType {
        password = -1,        // the user's password, as set with setCredential
        typedCredential = -5  // what the user typed in the sheet that owns the context
    };
    using CredentialReply = std::function<void(std::optional<QByteArray> credential, std::optional<Error> error)>;

    virtual ~LocalAuthenticationContext() = default;

    // Hands out a credential of the type. The reply may run before this returns or later, on
    // any thread.
    virtual void credential(CredentialType type, CredentialReply reply) = 0;
    // The user that setCredential checks against.
    virtual void setUserID(uint userID) = 0;
    // Sets the bytes as the credential of the type; for password, answers whether they are the
    // user's valid password. Slow by design: never call it on the GUI thread.
    virtual bool setCredential(const QByteArray& bytes, CredentialType type) = 0;

    // Has the user pass the policy in a prompt of the platform's own, which shows the reason
    // (empty: the platform's text), window-modal over the window that asks (none: a prompt over
    // the whole application; call it on the GUI thread when it names a window). A context that
    // passed administratorAuthentication before answers it at once, without a prompt (make a new
    // context to ask again); deviceOwnerAuthentication prompts on every evaluation. The reply
    // runs exactly once, on any thread: success, or the error (userCancel when the user closed
    // the prompt, notInteractive when the window went before the prompt could show).
    virtual void evaluatePolicy(Policy policy, const QString& localizedReason, QWindow* window,
                                EvaluationReply reply) = 0;
    // Takes away the prompt of an evaluation of this context that is up, as if the user closed
    // it: its reply runs with userCancel, and what was typed in it is dropped unused.
    virtual void invalidate() = 0;
    // The context in a form another service takes to check which policies it passed. It proves
    // an authentication: never log, show or store it.
    virtual QByteArray externalizedContext() const = 0;
};

// evaluatePolicy for a coroutine: a future that ends with none on success, else the error. The
// future keeps the context alive until the reply.
SENTIVA_PLATFORM_EXPORT QFuture<std::optional<Error>> evaluatePolicy(std::shared_ptr<LocalAuthenticationContext> context,
                                                                     LocalAuthenticationContext::Policy policy,
                                                                     const QString& localizedReason,
                                                                     QWindow* window = nullptr);

// How a password sheet looks and who may sign in.
struct PasswordSheetOptions {
    bool applicationPasswordFallback = false;
    QString title;
    QString subtitleWithoutBiometrics;
    bool passwordExtractable = false;
    bool biometricsEnabled = false;
    bool smartCardEnabled = false;
    bool showsUserNameField = false;
    bool anyAdministrator = false;
    // The user name the sheet starts with (a short or full name; empty: none), whether the user
    // may change it, and the title of the button that submits (empty: the platform's own).
    QString userName;
    bool userNameEditable = true;
    QString unlockButtonTitle;
};

// The platform password sheet, shown over a window. When the user submits, it resolves the typed
// user name to a user id (unknownUserID for a name it does not know) and asks its delegate for a
// verdict; "accepted" closes the sheet, "rejected" lets the user try again or cancel.
class PasswordSheet {
public:
    static constexpr uint unknownUserID = 0xFFFFFF00u;
    enum Verdict { rejected = 1, accepted = 2 };
    using Delegate = std::function<void(uint userID, std::function<void(int verdict)> reply)>;
    using Completion = std::function<void(bool success, std::optional<Error> error)>;

    virtual ~PasswordSheet() = default;

    virtual LocalAuthenticationContext& context() = 0;
    virtual void setOptions(const PasswordSheetOptions& options) = 0;
    virtual void setDelegate(Delegate delegate) = 0;
    // Shows the sheet on the window. The completion runs once on the GUI thread: success after
    // an accepted verdict, else with the error (cancelled by the user, or the window is gone).
    // After success a sheet whose password is extractable keeps what the user typed in its
    // context (the typed credential) until it is read once or the context is gone.
    virtual void beginSheet(QWindow* window, Completion completion) = 0;
    // Takes the sheet away, as if the user cancelled it (the completion runs with the error);
    // what was typed in it is dropped unused. A sheet that is not shown: nothing happens.
    virtual void endSheet() = 0;
};

// Local authentication: password sheets and free-standing contexts.
class LocalAuthentication {
public:
    virtual ~LocalAuthentication() = default;
    virtual std::shared_ptr<PasswordSheet> createPasswordSheet() = 0;
    virtual std::shared_ptr<LocalAuthenticationContext> createContext() = 0;
    // The live context of this process whose externalized form the data is; none for data that no
    // context of this process gave out, or whose context is gone. The forms live in memory only.
    virtual std::shared_ptr<LocalAuthenticationContext> contextFromExternalized(const QByteArray& data) = 0;
};

} // namespace Platform
