#include "Authentication.h"

#include "Support/Logging.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"

#include <QWindow>

Platform::Error Authentication::AuthenticationError::noWindowError(const QString& reason)
{
    return {QString::fromLatin1(domain), noWindow, reason};
}

Platform::Error Authentication::AuthenticationError::noAuthorizationError(const QString& reason)
{
    return {QString::fromLatin1(domain), noAuthorization, reason};
}

void Authentication::perform(QWindow* window, Completion completion)
{
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        completion(nullptr, AuthenticationError::noWindowError(QStringLiteral("Missing window!")));
        return;
    }
    Platform::administration().authenticate(
        window->winId(),
        [completion = std::move(completion)](std::shared_ptr<Platform::Authorization> authorization,
                                             std::optional<Platform::Error> error) {
            deliver(completion, std::move(authorization), std::move(error));
        });
}

void Authentication::deliver(const Completion& completion, std::shared_ptr<Platform::Authorization> authorization,
                             std::optional<Platform::Error> error)
{
    if (error && error->code == Platform::AdministrationLibrary::promptAlreadyShown) {
        qCCritical(lcSharedLog).noquote() << "Authentication error as it's already being shown: " + error->description();
        // Still answered, so that whoever asked can put its control back.
        completion(nullptr, std::move(error));
        return;
    }
    if (!authorization && !error)
        error = AuthenticationError::noAuthorizationError(
            QStringLiteral("The authorization ended without an authorization or an error."));
    completion(std::move(authorization), std::move(error));
}
