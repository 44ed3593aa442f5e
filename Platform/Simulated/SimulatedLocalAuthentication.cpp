/*
 * Shows password prompts and evaluates authentication policies for the simulated platform. A sheet
 * puts up a prompt, hands each typed password to its context and asks its delegate for a verdict;
 * a refused try leaves the completion waiting, and the first final outcome is the one reported.
 * The context holds the typed password under a mutex and wipes it when the sheet ends, unless it
 * was marked for one later read. Policy evaluations go through one evaluation object that all
 * contexts from the same factory share, each under its own token. The factory also keeps weak
 * references to its contexts, so that one can be found again from its externalized form while it
 * is alive.
 */
#include "SimulatedLocalAuthentication.h"

#include "SimulatedPolicyEvaluation.h"
#include "SimulatedPrompts.h"

#include "Platform/Secret.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace Simulated {

namespace {

Platform::Error localError(Platform::LocalAuthenticationContext::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Platform::LocalAuthenticationContext::errorDomain), code, message};
}

// The sheet: one prompt over its window; the user's tries go to the delegate for a verdict.
class Sheet final : public Platform::PasswordSheet, public std::enable_shared_from_this<Sheet> {
public:
    // m_directory is declared first and so copies the pointer before m_context moves from the
    // parameter. Declaring m_context ahead of it would leave m_directory null.
    Sheet(std::shared_ptr<Platform::DirectoryService> directory, std::shared_ptr<SimulatedPrompts> prompts,
          std::shared_ptr<SimulatedPolicyEvaluation> evaluation)
        : m_directory(directory)
        , m_prompts(std::move(prompts))
        , m_context(std::make_shared<SimulatedLocalAuthenticationContext>(std::move(directory), std::move(evaluation)))
    {
    }

    Platform::LocalAuthenticationContext& context() override { return *m_context; }
    void endSheet() override { m_prompts->withdrawTagged(tag()); }
    const std::shared_ptr<SimulatedLocalAuthenticationContext>& sharedContext() const { return m_context; }
    void setOptions(const Platform::PasswordSheetOptions& options) override { m_options = options; }
    void setDelegate(Delegate delegate) override { m_delegate = std::move(delegate); }

    // Ends in one call of `completion`, whichever way the sheet goes: no window, a prompt already
    // showing, Cancel, or an accepted password. The options are read here, so set them before; the
    // delegate is looked up at each try.
    void beginSheet(QWindow* window, Completion completion) override
    {
        // Shared by all the closures below. If each held its own copy of the completion, emptying
        // one would not stop the others from calling theirs.
        auto once = std::make_shared<Completion>(std::move(completion));
        auto complete = [once, context = m_context, extractable = m_options.passwordExtractable](
                            bool success, std::optional<Platform::Error> error) {
            // Once: the sheet's Cancel or its verdict's answer (a sheet taken away while its
            // password is checked was answered as cancelled, and its verdict is taken in no more).
            auto c = std::exchange(*once, nullptr);
            if (!c)
                return;
            // An extractable password stays for its owner to read once, after the sheet.
            if (success && extractable)
                context->keepTypedForOneRead();
            else
                context->forgetTyped();
            // Comes after the password was kept or wiped, so a completion that asks the context
            // for the credential already meets the final state.
            c(success, error);
        };
        const QPointer<SimulatedPrompts> prompts = m_prompts.get();
        // Completes from the event loop and not from within beginSheet(), so the caller has
        // returned before it hears of the failure. If the prompts are destroyed first, the timer
        // goes with them.
        auto later = [prompts, complete](std::optional<Platform::Error> error) {
            if (prompts)
                QTimer::singleShot(0, prompts, [complete, error] { complete(false, error); });
        };
        if (!window) {
            later(localError(notInteractive, QStringLiteral("The sheet has no window to be shown on.")));
            return;
        }

        SimulatedPrompts::Request request;
        request.title = m_options.title;
        request.message = m_options.subtitleWithoutBiometrics;
        request.showsUserName = m_options.showsUserNameField;
        request.userName = m_options.userName;
        request.userNameEditable = m_options.userNameEditable;
        request.okTitle = m_options.unlockButtonTitle;
        // The prompt keeps the sheet alive until it ends, so that it always completes.
        auto self = shared_from_this();
        request.submit = [self, prompts, complete](const QString& userName, const QByteArray& password,
                                                   SimulatedPrompts::Verdict verdict) {
            // Stored before the delegate is asked, because the delegate gets only a user ID and
            // has to fetch the password from the context.
            self->m_context->setTyped(password);
            const std::optional<Platform::UserRecord> user = self->userNamed(userName);
            // A name that matches nobody still goes to the delegate, which gives the verdict for
            // unknown users as well.
            const uint userID = user ? user->userID : unknownUserID;
            if (!self->m_delegate) {
                // A positive verdict here only ends the prompt; the completion still reports
                // failure, since without a delegate no try could be accepted.
                verdict(true, {}, [complete] {
                    complete(false, localError(failed, QStringLiteral("The sheet has no delegate.")));
                });
                return;
            }
            self->m_delegate(userID, [prompts, verdict, complete](int answer) {
                if (!prompts)
                    return;
                // The delegate may answer on any thread; the prompt lives on the GUI thread.
                QMetaObject::invokeMethod(prompts, [verdict, complete, answer] {
                    // Only an accepted answer completes the sheet. Any other passes the message
                    // back to the prompt without completing, so the user can try again, and the
                    // next submit replaces the typed password.
                    if (answer == accepted)
                        verdict(true, {}, [complete] { complete(true, std::nullopt); });
                    else
                        verdict(false, QStringLiteral("The user name or password is incorrect."), {});
                });
            });
        };
        // Does nothing once another outcome was reported, because `complete` is emptied by its
        // first call.
        request.cancel = [self, complete] {
            complete(false, localError(userCancel, QStringLiteral("The user cancelled.")));
        };
        request.tag = tag();
        // A refused request will call neither submit nor cancel, so the sheet has to complete by
        // itself here.
        if (!m_prompts->begin(window, std::move(request)))
            later(localError(failed, QStringLiteral("Another prompt is showing on this window.")));
    }

private:
    // This sheet's prompt.
    QByteArray tag() const { return "sheet:" + QByteArray::number(quintptr(this)); }
    // The user with that short name, or else that full name.
    std::optional<Platform::UserRecord> userNamed(const QString& name) const
    {
        // Short names go first, so a name that is one user's short name and another's full name
        // means the former.
        if (std::optional<Platform::UserRecord> user = m_directory->user(name))
            return user;
        for (const Platform::UserRecord& user : m_directory->users()) {
            // Without the check for an empty name, an empty entry would match the first user who
            // has no full name.
            if (!name.isEmpty() && user.fullName == name)
                return user;
        }
        return std::nullopt;
    }

    static constexpr auto failed = Platform::LocalAuthenticationContext::failed;
    static constexpr auto userCancel = Platform::LocalAuthenticationContext::userCancel;
    static constexpr auto notInteractive = Platform::LocalAuthenticationContext::notInteractive;

    std::shared_ptr<Platform::DirectoryService> m_directory;
    std::shared_ptr<SimulatedPrompts> m_prompts;
    std::shared_ptr<SimulatedLocalAuthenticationContext> m_context;
    Platform::PasswordSheetOptions m_options;
    Delegate m_delegate;
};

} // namespace

SimulatedLocalAuthenticationContext::SimulatedLocalAuthenticationContext(
    std::shared_ptr<Platform::DirectoryService> directory, std::shared_ptr<SimulatedPolicyEvaluation> evaluation)
    : m_directory(std::move(directory)), m_evaluation(std::move(evaluation)), m_token(SimulatedPolicyEvaluation::newToken())
{
}

// The evaluation is shared and can outlive this context, so the token's state has to be dropped
// explicitly. The password is wiped and not just freed with its buffer.
SimulatedLocalAuthenticationContext::~SimulatedLocalAuthenticationContext()
{
    forgetTyped();
    m_evaluation->forget(m_token);
}

void SimulatedLocalAuthenticationContext::evaluatePolicy(Policy policy, const QString& localizedReason,
                                                         QWindow* window, EvaluationReply reply)
{
    // The platform's authentication service answers on a thread of its own, never the caller's.
    m_evaluation->evaluate(m_token, policy, localizedReason, window,
                           [reply = std::move(reply)](bool success, std::optional<Platform::Error> error) {
                               // Moves the answer to the pool whatever thread the evaluation
                               // finishes on. The receiver must therefore not touch GUI objects
                               // directly from its reply.
                               QThreadPool::globalInstance()->start(
                                   [reply, success, error = std::move(error)] { reply(success, error); });
                           });
}

// Withdraws what is being evaluated under this context's token; a typed password is left as it is.
void SimulatedLocalAuthenticationContext::invalidate()
{
    m_evaluation->withdraw(m_token);
}

// Hands out the password typed into the sheet. Asking for another type, or when nothing is typed,
// gets an error. The reply runs on the calling thread before this returns.
void SimulatedLocalAuthenticationContext::credential(CredentialType type, CredentialReply reply)
{
    QByteArray typed;
    {
        QMutexLocker lock(&m_mutex);
        // Copied under the lock and handed out after it is released, so a receiver may call back
        // into the context without a deadlock.
        if (type == typedCredential && !m_typed.isEmpty())
            typed = Platform::copySecret(m_typed);
    }
    if (typed.isEmpty()) {
        reply(std::nullopt, localError(failed, QStringLiteral("No credential of that type is available.")));
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // After a finished sheet with an extractable password the first read succeeds and wipes
        // it, and a second read gets the error. While the sheet is still up the flag is false, so
        // the delegate can read as often as it needs.
        if (m_typedForOneRead) {
            m_typedForOneRead = false;
            Platform::wipe(m_typed);
        }
    }
    // The receiver gets a buffer of its own: ours is wiped right after.
    reply(Platform::copySecret(typed), std::nullopt);
    Platform::wipe(typed);
}

void SimulatedLocalAuthenticationContext::setUserID(uint userID)
{
    QMutexLocker lock(&m_mutex);
    m_userID = userID;
}

// Checks the bytes against the directory and stores nothing. setUserID() must come first: without
// a user ID, or for any type but `password`, it returns false with no password checked.
bool SimulatedLocalAuthenticationContext::setCredential(const QByteArray& bytes, CredentialType type)
{
    std::optional<uint> userID;
    {
        QMutexLocker lock(&m_mutex);
        userID = m_userID;
    }
    if (type != password || !userID)
        return false;
    // The ID has to be turned into a user record first, since passwords are verified by short
    // name.
    const std::optional<Platform::UserRecord> user = m_directory->user(*userID, true);
    return user && m_directory->verifyPassword(user->name, bytes);
}

// Clears the one-read mark as well, so that a mark from an earlier sheet does not use up the new
// password. The old bytes are wiped first; assignment alone would release them without
// overwriting.
void SimulatedLocalAuthenticationContext::setTyped(const QByteArray& typed)
{
    QMutexLocker lock(&m_mutex);
    m_typedForOneRead = false;
    Platform::wipe(m_typed);
    m_typed = Platform::copySecret(typed);
}

void SimulatedLocalAuthenticationContext::forgetTyped()
{
    QMutexLocker lock(&m_mutex);
    m_typedForOneRead = false;
    Platform::wipe(m_typed);
}

// Marks the password only if there is one, so the flag is not left set for a password typed later.
void SimulatedLocalAuthenticationContext::keepTypedForOneRead()
{
    QMutexLocker lock(&m_mutex);
    m_typedForOneRead = !m_typed.isEmpty();
}

// All sheets and contexts made here get this one evaluation, which is what lets hasPassed() answer
// for a context created by any of them.
SimulatedLocalAuthentication::SimulatedLocalAuthentication(std::shared_ptr<Platform::DirectoryService> directory,
                                                           std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                                                           std::shared_ptr<SimulatedPrompts> prompts)
    : m_directory(directory)
    , m_prompts(prompts)
    , m_evaluation(std::make_shared<SimulatedPolicyEvaluation>(std::move(directory), std::move(deviceFacts), prompts))
{
}

// The sheet's own context is remembered like a separate one, so its externalized form can be
// looked up too.
std::shared_ptr<Platform::PasswordSheet> SimulatedLocalAuthentication::createPasswordSheet()
{
    auto sheet = std::make_shared<Sheet>(m_directory, m_prompts, m_evaluation);
    remember(sheet->sharedContext());
    return sheet;
}

std::shared_ptr<Platform::LocalAuthenticationContext> SimulatedLocalAuthentication::createContext()
{
    auto context = std::make_shared<SimulatedLocalAuthenticationContext>(m_directory, m_evaluation);
    remember(context);
    return context;
}

// Holds the contexts weakly: being listed here does not keep one alive, nor the password in it.
// erase() returns the next entry, which keeps the loop valid while it removes.
void SimulatedLocalAuthentication::remember(const std::shared_ptr<SimulatedLocalAuthenticationContext>& context)
{
    QMutexLocker lock(&m_contextsMutex);
    // Forms of contexts that are gone are dropped as new ones come.
    for (auto it = m_contexts.begin(); it != m_contexts.end();)
        it = it->expired() ? m_contexts.erase(it) : std::next(it);
    m_contexts.insert(context->externalizedContext(), context);
}

// Null for an unknown form and for a context that is gone: value() gives an empty weak pointer for
// a missing key, and locking that gives null just as an expired one does.
std::shared_ptr<Platform::LocalAuthenticationContext> SimulatedLocalAuthentication::contextFromExternalized(
    const QByteArray& data)
{
    QMutexLocker lock(&m_contextsMutex);
    return m_contexts.value(data).lock();
}

// Asks the shared evaluation directly and does not go through m_contexts.
bool SimulatedLocalAuthentication::hasPassed(const QByteArray& externalizedContext,
                                             Platform::LocalAuthenticationContext::Policy policy) const
{
    return m_evaluation->hasPassed(externalizedContext, policy);
}

} // namespace Simulated
