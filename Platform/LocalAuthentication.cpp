/*
 * Turns the callback of a policy evaluation into a future holding one result: none on success, an
 * error otherwise.
 */
#include "LocalAuthentication.h"

#include <QPromise>

namespace Platform {

QFuture<std::optional<Error>> evaluatePolicy(std::shared_ptr<LocalAuthenticationContext> context,
                                             LocalAuthenticationContext::Policy policy,
                                             const QString& localizedReason, QWindow* window)
{
    auto promise = std::make_shared<QPromise<std::optional<Error>>>();
    QFuture<std::optional<Error>> future = promise->future();
    promise->start();
    // Taken before the lambda below moves the pointer out: `context` is null from then on, and the
    // reply's capture keeps the object alive.
    LocalAuthenticationContext& evaluated = *context;
    evaluated.evaluatePolicy(policy, localizedReason, window,
                             [promise, context = std::move(context)](bool success, std::optional<Error> error) {
                                 // A refusal without an error would otherwise put none in the
                                 // future, which reads as success.
                                 if (!success && !error)
                                     error = Error{QString::fromLatin1(LocalAuthenticationContext::errorDomain),
                                                   LocalAuthenticationContext::failed,
                                                   QStringLiteral("The policy was not passed.")};
                                 // Success wins over an error passed along with it.
                                 promise->addResult(success ? std::nullopt : std::move(error));
                                 promise->finish();
                             });
    return future;
}

} // namespace Platform
