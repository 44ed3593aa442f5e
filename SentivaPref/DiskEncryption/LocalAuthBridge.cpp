/*
 * Makes local authentication contexts from externalized data, checks contexts handed over in a
 * QVariant, and fetches a credential from one by turning its callback into a wait. Failure is a
 * null pointer or an empty optional, and the caller's error, which may be null, takes the reason
 * where there is one. copyContextCredential() blocks its thread without running an event loop, so
 * an answer that needs that loop cannot arrive before the time limit.
 */
#include "LocalAuthBridge.h"

#include "Platform/Platform.h"
#include "Platform/Secret.h"

#include <QMutex>
#include <QSemaphore>

#include <chrono>

Q_LOGGING_CATEGORY(lcAuthClient, "com.orvane.LocalAuthentication.AuthenticationClient")

namespace LocalAuthBridge {

namespace {

constexpr std::chrono::seconds kCredentialWait{5};

} // namespace

void makeAuthClientError(const QString& message, int code, Platform::Error* error)
{
    if (error)
        *error = {QString::fromLatin1(Platform::LocalAuthenticationContext::errorDomain), code, message};
}

Platform::LocalAuthentication* localAuthContextClass()
{
    return Platform::services().localAuthentication.get();
}

const QLoggingCategory& authClientLog()
{
    return lcAuthClient();
}

std::shared_ptr<Platform::LocalAuthenticationContext> makeLocalAuthContext(const QVariant& externalizedContext,
                                                                           Platform::Error* error)
{
    // An invalid QVariant stands for no data and is let through; toByteArray() below makes an
    // empty array of it. A value of another type than QByteArray is refused rather than converted.
    if (externalizedContext.isValid() && externalizedContext.typeId() != QMetaType::QByteArray) {
        qCCritical(lcAuthClient).noquote() << "Invalid kredoContext";
        makeAuthClientError(QStringLiteral("Invalid kredoContext."), invalidArgument, error);
        return nullptr;
    }
    Platform::LocalAuthentication* authentication = localAuthContextClass();
    std::shared_ptr<Platform::LocalAuthenticationContext> context =
        authentication ? authentication->contextFromExternalized(externalizedContext.toByteArray()) : nullptr;
    if (!context)
        makeAuthClientError(authentication ? QStringLiteral("The context could not be made from its data.")
                                           : QStringLiteral("The platform has no local authentication."),
                            contextCreationFailed, error);
    return context;
}

std::shared_ptr<Platform::LocalAuthenticationContext> checkLocalAuthContext(const QVariant& object,
                                                                            Platform::Error* error)
{
    // The stored type must be exactly this shared pointer; a null pointer of that type falls
    // through to the same error.
    if (object.metaType() == QMetaType::fromType<std::shared_ptr<Platform::LocalAuthenticationContext>>()) {
        if (auto context = object.value<std::shared_ptr<Platform::LocalAuthenticationContext>>())
            return context;
    }
    makeAuthClientError(QStringLiteral("Invalid 'context' argument."), invalidArgument, error);
    return nullptr;
}

std::optional<QByteArray> copyContextCredential(const QVariant& object, int credentialType, Platform::Error* error)
{
    const std::shared_ptr<Platform::LocalAuthenticationContext> context = checkLocalAuthContext(object, error);
    if (!context)
        return std::nullopt;
    // The answer may come on any thread, or after the wait gave up: it owns its own state.
    struct Answer {
        QSemaphore done;
        QMutex mutex;
        std::optional<QByteArray> credential;
        std::optional<Platform::Error> error;
        // Set under the mutex when the wait gives up; an answer that comes later wipes its
        // credential, as nobody will collect it.
        bool abandoned = false;
    };
    auto answer = std::make_shared<Answer>();
    context->credential(Platform::LocalAuthenticationContext::CredentialType(credentialType),
                        [answer](std::optional<QByteArray> credential, std::optional<Platform::Error> failure) {
                            QMutexLocker lock(&answer->mutex);
                            if (answer->abandoned) {
                                if (credential)
                                    Platform::wipe(*credential);
                                return;
                            }
                            answer->credential = std::move(credential);
                            answer->error = std::move(failure);
                            answer->done.release();
                        });
    const bool answered = answer->done.tryAcquire(1, int(std::chrono::milliseconds(kCredentialWait).count()));
    // The callback releases the semaphore with the mutex held, so this waits until it has let go.
    // Being declared after the answer, the lock is also released before this function drops its
    // share of the state.
    QMutexLocker lock(&answer->mutex);
    if (!answered) {
        answer->abandoned = true;
        makeAuthClientError(QStringLiteral("The context did not answer in time."), contextCreationFailed, error);
        return std::nullopt;
    }
    // The context's own error is passed on only when no credential came with it.
    if (!answer->credential && error && answer->error)
        *error = *answer->error;
    // The credential is moved out and its slot emptied, so the shared state, which the callback
    // may still hold, no longer contains it.
    return std::exchange(answer->credential, std::nullopt);
}

} // namespace LocalAuthBridge
