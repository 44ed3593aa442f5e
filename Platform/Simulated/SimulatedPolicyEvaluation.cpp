/*
 * Answers a policy evaluation by asking for a password and checking it against the directory.
 * evaluate() moves to the prompts' thread and calls ask(), whose request checks each try on a pool
 * thread and brings the result back as a verdict. The policy is recorded under the token only once
 * the prompts take in a successful verdict, and hasPassed() finds it there until forget(). That
 * record can be reached from several threads, so each access takes the mutex. withdraw() finds a
 * prompt by the tag ask() gave it.
 */
#include "SimulatedPolicyEvaluation.h"

#include "SimulatedPrompts.h"

#include "Platform/Secret.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QThread>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

namespace {

using Context = Platform::LocalAuthenticationContext;

Platform::Error localError(Context::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Context::errorDomain), code, message};
}

const QString kConsoleUserFact = QStringLiteral("ConsoleUser");

} // namespace

SimulatedPolicyEvaluation::SimulatedPolicyEvaluation(std::shared_ptr<Platform::DirectoryService> directory,
                                                     std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                                                     std::weak_ptr<SimulatedPrompts> prompts)
    : m_directory(std::move(directory)), m_deviceFacts(std::move(deviceFacts)), m_prompts(std::move(prompts))
{
}

QByteArray SimulatedPolicyEvaluation::newToken()
{
    // Left uninitialized because the next line overwrites all of it: 32 bytes are 32 / 4 = 8
    // values of quint32. A length that is not a multiple of 4 would leave its last bytes unset.
    QByteArray token(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
    return token;
}

bool SimulatedPolicyEvaluation::hasPassed(const QByteArray& token, Policy policy) const
{
    QMutexLocker lock(&m_mutex);
    // An empty token never passes, whatever is recorded. For an unknown token value() gives an
    // empty set, so the answer is false.
    return !token.isEmpty() && m_passed.value(token).contains(int(policy));
}

void SimulatedPolicyEvaluation::pass(const QByteArray& token, Policy policy)
{
    QMutexLocker lock(&m_mutex);
    // The first pass of a token creates its set; passing the same policy again changes nothing.
    m_passed[token].insert(int(policy));
}

void SimulatedPolicyEvaluation::forget(const QByteArray& token)
{
    QMutexLocker lock(&m_mutex);
    m_passed.remove(token);
}

void SimulatedPolicyEvaluation::withdraw(const QByteArray& token)
{
    const std::shared_ptr<SimulatedPrompts> prompts = m_prompts.lock();
    if (!prompts)
        return;
    // Has to be built just as request.tag is in ask(), or the withdrawal finds no prompt.
    const QByteArray tag = "evaluation:" + token;
    // The prompt up goes now: a verdict on it taken in later, even in this turn of the event
    // loop, finds it answered as cancelled.
    if (QThread::currentThread() == prompts->thread())
        prompts->withdrawTagged(tag);
    // An evaluation asked for just before shows its prompt a turn later: the prompts take both
    // in order.
    QMetaObject::invokeMethod(
        prompts.get(), [weak = m_prompts, tag] {
            // If the direct call above already took the context's only prompt, this finds none
            // with the tag and does nothing.
            if (const auto prompts = weak.lock())
                prompts->withdrawTagged(tag);
        },
        Qt::QueuedConnection);
}

void SimulatedPolicyEvaluation::evaluate(const QByteArray& token, Policy policy, const QString& localizedReason,
                                         QWindow* window, Context::EvaluationReply reply)
{
    const std::shared_ptr<SimulatedPrompts> prompts = m_prompts.lock();
    if (!prompts) {
        reply(false, localError(Context::failed, QStringLiteral("No one can be asked on this machine.")));
        return;
    }
    // Prompts live on the GUI thread; the caller may not.
    QMetaObject::invokeMethod(
        prompts.get(),
        [self = shared_from_this(), token, policy, localizedReason, window = QPointer<QWindow>(window),
         named = window != nullptr, reply = std::move(reply)]() mutable {
            // The captured self keeps this object alive until the queued call has run, which
            // requires that a shared_ptr owns it. The QPointer turns null if the window is
            // destroyed first, and the flag beside it lets ask() tell a lost window from one never
            // given.
            self->ask(token, policy, localizedReason, window, named, std::move(reply));
        },
        Qt::QueuedConnection);
}

void SimulatedPolicyEvaluation::ask(const QByteArray& token, Policy policy, const QString& localizedReason,
                                    const QPointer<QWindow>& window, bool namedWindow, Context::EvaluationReply reply)
{
    // The device owner is asked on every evaluation; an administrator's pass holds for the context.
    if (policy != Policy::deviceOwnerAuthentication && hasPassed(token, policy)) {
        reply(true, std::nullopt);
        return;
    }
    const std::shared_ptr<SimulatedPrompts> prompts = m_prompts.lock();
    if (!prompts) {
        reply(false, localError(Context::failed, QStringLiteral("No one can be asked on this machine.")));
        return;
    }

    SimulatedPrompts::Request request;
    // Stays empty for an administrator's evaluation, and the code below reads it that way: empty
    // means that a name is asked for and must be an administrator's. The return for a missing
    // device owner keeps the two cases apart.
    QString owner;
    if (policy == Policy::deviceOwnerAuthentication) {
        owner = m_deviceFacts->fact(kConsoleUserFact).toString();
        if (owner.isEmpty()) {
            reply(false, localError(Context::failed, QStringLiteral("This machine has no device owner.")));
            return;
        }
        request.title = QStringLiteral("Zemvar needs to check that it is you.");
        request.showsUserName = false;
    } else {
        request.title = QStringLiteral("Zemvar asks to make a protected change.");
        request.showsUserName = true;
    }
    // The caller's reason wins. Without one, a device owner's prompt asks for "your password" and
    // an administrator's prompt for a name and password.
    request.message = !localizedReason.isEmpty() ? localizedReason
                      : owner.isEmpty()          ? QStringLiteral("An administrator’s name and password are needed for this change.")
                                                 : QStringLiteral("Your password is needed for this change.");

    // The submit and cancel callbacks and the failures below all need the reply, so they share one
    // holder. The first answer empties it, and a later one finds null and does nothing.
    auto once = std::make_shared<Context::EvaluationReply>(std::move(reply));
    auto answer = [once](bool success, std::optional<Platform::Error> error) {
        if (auto r = std::exchange(*once, nullptr))
            r(success, std::move(error));
    };
    // Weak because the prompts store the request: a strong pointer would keep this object alive
    // for as long as its prompt is open.
    const std::weak_ptr<SimulatedPolicyEvaluation> weakSelf = weak_from_this();
    QObject* watcherParent = prompts.get();
    request.submit = [weakSelf, watcherParent, token, policy, owner, answer](
                         const QString& userName, const QByteArray& password, SimulatedPrompts::Verdict verdict) {
        const auto self = weakSelf.lock();
        if (!self) {
            // Closes the prompt instead of showing a problem, since another try could not succeed
            // either.
            verdict(true, {}, [answer] {
                answer(false, localError(Context::failed, QStringLiteral("The platform went away.")));
            });
            return;
        }
        // For the device owner, whatever name arrives with the try is ignored.
        const QString name = owner.isEmpty() ? userName : owner;
        const bool needsAdministrator = owner.isEmpty();
        // Checking a password is slow by design: off the GUI thread. The watcher ends with the
        // prompts, and an answer after that goes nowhere.
        auto* watcher = new QFutureWatcher<bool>(watcherParent);
        // Connected before setFuture(), so that a check that ends at once is still reported.
        QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher,
                         [watcher, weakSelf, token, policy, answer, verdict] {
                             const bool passed = watcher->result();
                             watcher->deleteLater();
                             const auto gone = [answer] {
                                 answer(false, localError(Context::failed, QStringLiteral("The platform went away.")));
                             };
                             if (weakSelf.expired()) {
                                 verdict(true, {}, gone);
                                 return;
                             }
                             // An unknown name, a user who is no administrator and a wrong
                             // password get the same message, so the prompt does not tell which it
                             // was. The prompt stays open for another try.
                             if (!passed) {
                                 verdict(false, QStringLiteral("The user name or password is incorrect."), {});
                                 return;
                             }
                             // Withdrawn meanwhile: the verdict is not taken in and nothing passes.
                             verdict(true, {}, [weakSelf, token, policy, answer, gone] {
                                 // Looked up again because a held verdict can be taken in long
                                 // after the check above.
                                 const auto self = weakSelf.lock();
                                 if (!self) {
                                     gone();
                                     return;
                                 }
                                 // Recorded before the answer, so that a reply that asks
                                 // hasPassed() at once gets true.
                                 self->pass(token, policy);
                                 answer(true, std::nullopt);
                             });
                         });
        // The prompt's password is wiped once submit returns, so the check takes its own copy and
        // wipes it when done. It also holds the directory itself and does not depend on this
        // object staying alive.
        watcher->setFuture(QtConcurrent::run(
            [directory = self->m_directory, name, needsAdministrator, password = Platform::copySecret(password)]() mutable {
                const std::optional<Platform::UserRecord> user = directory->user(name);
                // The password is verified last. A known user who is no administrator fails an
                // administrator's evaluation without reaching verifyPassword(), but goes on to it
                // as the device owner.
                const bool passed = user && (!needsAdministrator || user->isAdministrator)
                                    && directory->verifyPassword(name, password);
                Platform::wipe(password);
                return passed;
            }));
    };
    request.cancel = [answer] {
        answer(false, localError(Context::userCancel, QStringLiteral("The user cancelled the authentication.")));
    };
    request.tag = "evaluation:" + token;
    // Over the window that asks, as the platform's other prompts are; one that went meanwhile has
    // no one to ask.
    if (namedWindow && !window) {
        // Has to come before the choice below, where a null window would bring up a free-standing
        // prompt instead.
        answer(false, localError(Context::notInteractive, QStringLiteral("The window that asked is gone.")));
        return;
    }
    // The request is given away here even when no prompt begins; the answer still works afterwards
    // because it has its own share of the reply.
    const bool begun = window ? prompts->begin(window, std::move(request)) : prompts->beginFreeStanding(std::move(request));
    if (!begun)
        answer(false, localError(Context::failed, QStringLiteral("Another authentication is showing.")));
}

} // namespace Simulated
