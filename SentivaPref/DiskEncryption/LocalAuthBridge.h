#pragma once

#include "Platform/LocalAuthentication.h"
#include "Platform/PlatformError.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QVariant>

#include <memory>
#include <optional>

// Turns the externalized form of a local-authentication context back into a live context and
// reads credentials from it, for the engine's sheets that take over an authentication another
// part of the system made. A context travels in a QVariant as a
// std::shared_ptr<Platform::LocalAuthenticationContext>; anything else is not a context.
//
// Errors (domain "LocalAuthentication"):
//   -1000 the context could not be made (also: the platform has no local authentication)
//   -1006 an argument is not what it must be

Q_DECLARE_LOGGING_CATEGORY(lcAuthClient)

namespace LocalAuthBridge {

enum ErrorCode { contextCreationFailed = -1000, invalidArgument = -1006 };

// A live context from its externalized form (a QByteArray, or nothing). None, with the error
// when one is asked for, when the data is of another kind or no context has that form.
std::shared_ptr<Platform::LocalAuthenticationContext> makeLocalAuthContext(const QVariant& externalizedContext,
                                                                           Platform::Error* error);
// The context's credential of the type; none with the error (the context's own when it has no
// such credential). Waits for the context's answer, at most 5 s: call it off the GUI thread.
std::optional<QByteArray> copyContextCredential(const QVariant& context, int credentialType, Platform::Error* error);
// The object when it is a context, else none with the error.
std::shared_ptr<Platform::LocalAuthenticationContext> checkLocalAuthContext(const QVariant& object,
                                                                            Platform::Error* error);
// Fills the error (when asked for) with the message under the bridge's domain.
void makeAuthClientError(const QString& message, int code, Platform::Error* error);
// The platform's local authentication; none when the platform has none.
Platform::LocalAuthentication* localAuthContextClass();
// The bridge's log.
const QLoggingCategory& authClientLog();

} // namespace LocalAuthBridge
