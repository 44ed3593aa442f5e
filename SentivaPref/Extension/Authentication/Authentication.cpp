/*
 * Asks the platform's administration library for an authorization on behalf of a window and sees
 * that each request is answered once. perform checks the window and passes the outcome through
 * deliver, which tidies it for the caller; authenticate does the asking and keeps the request in a
 * shared list until it is answered. When prompts are withdrawn, withdrawAll empties that list and
 * answers its requests as cancelled, so a late answer from the library finds no entry and is
 * dropped.
 */
#include "Authentication.h"

#include "Support/Logging.h"
#include "Support/PaneSelection.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"

#include <QList>
#include <QPointer>
#include <QWindow>

#include <memory>

Platform::Error Authentication::AuthenticationError::noWindowError(const QString& reason)
{
    return {QString::fromLatin1(domain), noWindow, reason};
}

Platform::Error Authentication::AuthenticationError::noAuthorizationError(const QString& reason)
{
    return {QString::fromLatin1(domain), noAuthorization, reason};
}

namespace {

// An authorization asked for and not answered yet.
struct Asked {
    // Turns null if the window is destroyed while the prompt is open; withdrawAll tests it before
    // asking for the window's ID.
    QPointer<QWindow> window;
    Authentication::Completion completion;
};

QList<std::shared_ptr<Asked>>& unanswered()
{
    static QList<std::shared_ptr<Asked>> asked;
    return asked;
}

} // namespace

void Authentication::perform(QWindow* window, Completion completion)
{
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        // Runs before perform returns, so a caller must be ready for its completion at once.
        completion(nullptr, AuthenticationError::noWindowError(QStringLiteral("Missing window!")));
        return;
    }
    authenticate(window,
                 [completion = std::move(completion)](std::shared_ptr<Platform::Authorization> authorization,
                                                      std::optional<Platform::Error> error) {
                     deliver(completion, std::move(authorization), std::move(error));
                 });
}

void Authentication::authenticate(QWindow* window, Completion completion)
{
    // A static local is initialized once, so the signal is connected on the first request and
    // later ones do not connect it again.
    static const QMetaObject::Connection withdrawing =
        QObject::connect(&PaneSelection::shared(), &PaneSelection::promptsWithdrawn, &PaneSelection::shared(),
                         &Authentication::withdrawAll);
    Q_UNUSED(withdrawing);
    const auto asked = std::make_shared<Asked>(Asked{window, std::move(completion)});
    // Listed before the library is called, so that even an immediate answer finds its entry.
    unanswered().append(asked);
    Platform::administration().authenticate(
        window->winId(), [asked](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error) {
            // Answered already when the host went elsewhere: this answer is not taken in.
            if (unanswered().removeOne(asked))
                asked->completion(std::move(authorization), std::move(error));
        });
}

void Authentication::withdrawAll(const QString& why)
{
    // The list is emptied before any completion runs. A completion that asks again adds to the new
    // list and is not withdrawn by this loop.
    for (const std::shared_ptr<Asked>& asked : std::exchange(unanswered(), {})) {
        qCInfo(lcSharedLog).noquote() << why + QStringLiteral("; the authorization is cancelled.");
        // The library answers the prompt it takes away as cancelled, and an answer it had on the
        // way (credentials it holds) later: neither is taken in any more.
        if (asked->window)
            Platform::administration().withdrawAuthentication(asked->window->winId());
        asked->completion(nullptr, withdrawn(why));
    }
}

Platform::Error Authentication::withdrawn(const QString& why)
{
    return Platform::Error{QString::fromLatin1(Platform::AdministrationLibrary::errorDomain),
                           Platform::AdministrationLibrary::cancelled, why + QLatin1Char('.')};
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
    // Callers can rely on getting an authorization or an error: if both are missing, an error is
    // put in here.
    if (!authorization && !error)
        error = AuthenticationError::noAuthorizationError(
            QStringLiteral("The authorization ended without an authorization or an error."));
    completion(std::move(authorization), std::move(error));
}
