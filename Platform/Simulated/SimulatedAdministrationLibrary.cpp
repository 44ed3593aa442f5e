/*
 * Puts administrator prompts over a window, checks the password on a worker thread and hands the
 * granted authorization to a callback; it also writes machine-wide preferences, the
 * app-installation level and the automatic-login user. The typed preference writes meet in
 * writeMachineWide, which asks about forced keys before it stores. m_mutex guards the shared
 * configuration and the cached authorization, which authenticate reads before it prompts.
 * m_context ties queued answers and password checks to the library's lifetime. The settings
 * stores, app policy and accounts come through setters, which have to run before the methods that
 * dereference them.
 */
#include "SimulatedAdministrationLibrary.h"

#include "SimulatedAssessmentService.h"
#include "ConsoleUser.h"
#include "SimulatedAuthorization.h"
#include "SimulatedAuthorizationDatabase.h"
#include "SimulatedUserAuthentication.h"
#include "SimulatedExecutionPolicyService.h"
#include "SimulatedPrompts.h"
#include "SimulatedDefaults.h"
#include "SimulatedDirectoryService.h"
#include "StoredValue.h"

#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"
#include "Platform/Secret.h"

#include <QGuiApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace Simulated {

namespace {

// The list has its own mutex because callers keep the shared pointer and may change the rights
// while authenticate reads them. rights() returns a copy, so a reader's list does not change under
// it.
class Configuration final : public Platform::AuthenticationConfiguration {
public:
    explicit Configuration(QStringList rights) : m_rights(std::move(rights)) {}

    QStringList rights() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_rights;
    }
    void addRight(const QString& right) override
    {
        QMutexLocker lock(&m_mutex);
        // Adding a right twice keeps one entry. The constructor and replace take their lists as
        // given, duplicates included, which is why removeRight uses removeAll.
        if (!m_rights.contains(right))
            m_rights.append(right);
    }
    void removeRight(const QString& right) override
    {
        QMutexLocker lock(&m_mutex);
        m_rights.removeAll(right);
    }
    void replace(QStringList rights)
    {
        QMutexLocker lock(&m_mutex);
        m_rights = std::move(rights);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_rights;
};

Platform::Error adminError(Platform::AdministrationLibrary::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Platform::AdministrationLibrary::errorDomain), code, message};
}

} // namespace

// m_context belongs to the thread that constructs the library, so the answers queued on it run in
// that thread's event loop. The watchers in authenticate are its children and have to be created
// in the same thread.
SimulatedAdministrationLibrary::SimulatedAdministrationLibrary(std::shared_ptr<Platform::DirectoryService> directory,
                                                               std::shared_ptr<SimulatedPrompts> prompts,
                                                               std::shared_ptr<SimulatedDefaults> defaults,
                                                               std::shared_ptr<Platform::DeviceFacts> deviceFacts)
    : m_directory(std::move(directory))
    , m_prompts(std::move(prompts))
    , m_defaults(std::move(defaults))
    , m_deviceFacts(std::move(deviceFacts))
    , m_context(std::make_unique<QObject>())
{
}

// Destroying m_context drops the answers still queued and deletes the watchers. A password check
// already running is not stopped; it holds its own reference to the directory and its result
// reaches nobody.
SimulatedAdministrationLibrary::~SimulatedAdministrationLibrary() = default;

std::shared_ptr<Platform::AuthenticationConfiguration>
SimulatedAdministrationLibrary::createSharedConfiguration(int /*option*/, const QStringList& rights)
{
    QMutexLocker lock(&m_mutex);
    // The existing object is refilled, not replaced, so holders of the earlier pointer see the new
    // rights: after calls with {A} and then {B}, both returned pointers read {B}. The cast holds
    // because m_configuration is assigned only below, with a Configuration. The configuration's
    // mutex is taken inside m_mutex; keep that order.
    if (auto* existing = static_cast<Configuration*>(m_configuration.get()))
        existing->replace(rights);
    else
        m_configuration = std::make_shared<Configuration>(rights);
    return m_configuration;
}

std::shared_ptr<Platform::AuthenticationConfiguration> SimulatedAdministrationLibrary::sharedConfiguration() const
{
    QMutexLocker lock(&m_mutex);
    return m_configuration;
}

QStringList SimulatedAdministrationLibrary::currentRights() const
{
    // sharedConfiguration releases m_mutex before the rights are read; the copied pointer keeps
    // the object alive meanwhile.
    const auto configuration = sharedConfiguration();
    return configuration ? configuration->rights() : QStringList{};
}

void SimulatedAdministrationLibrary::destroyCachedCredentials()
{
    QMutexLocker lock(&m_mutex);
    // Only the library's reference goes. An authorization already handed to a callback stays valid
    // for its holder.
    m_cached.reset();
}

bool SimulatedAdministrationLibrary::authenticateWithAuthorization(std::shared_ptr<Platform::Authorization> authorization)
{
    // A null authorization, or one that grants nothing, is refused before the lock, and the one
    // cached earlier stays in place.
    if (!authorization || authorization->grantedRights().isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    m_cached = std::move(authorization);
    return true;
}

bool SimulatedAdministrationLibrary::writeMachineWide(const QString& key, const QString& domain, const QVariant& value,
                                                      QString* error)
{
    // exchange clears the flag as it reads it, so exactly one write fails. It comes before the
    // forced check, so a write to a forced key uses it up too. The failure paths here write
    // through error without testing it: callers must pass a valid pointer.
    if (m_failNextMachineWideWrite.exchange(false)) {
        *error = QStringLiteral("the machine-wide preferences refused the write");
        return false;
    }
    // Three outcomes: no value means the forced state could not be read and the write stops; true
    // refuses with a reason built here; false goes on to the store.
    const std::optional<bool> forced = m_defaults->forced(domain, key, error);
    if (!forced)
        return false;
    if (*forced) {
        *error = QStringLiteral("%1 of %2 is forced by a configuration profile").arg(key, domain);
        return false;
    }
    return m_defaults->setScopedValue(domain, key, value, Platform::Defaults::Scope{}, error);
}

bool SimulatedAdministrationLibrary::writeMachineWideOrLog(const QString& key, const QString& domain,
                                                           const QVariant& value)
{
    QString error;
    if (writeMachineWide(key, domain, value, &error))
        return true;
    // The interface's writes report no reason: a forced key is refused without a word, anything
    // else goes to the shared log.
    if (!m_defaults->forced(domain, key, nullptr).value_or(false))
        qCWarning(lcSharedLog).noquote() << error;
    return false;
}

bool SimulatedAdministrationLibrary::writeMachineWideBooleanPreference(bool value, const QString& key,
                                                                       const QString& domain)
{
    return writeMachineWideOrLog(key, domain, value);
}

bool SimulatedAdministrationLibrary::writeMachineWideIntegerPreference(qint64 value, const QString& key,
                                                                       const QString& domain)
{
    // The QVariant made from a qint64 has the type LongLong, not Int, so large values keep all
    // their digits.
    return writeMachineWideOrLog(key, domain, value);
}

bool SimulatedAdministrationLibrary::writeMachineWideStringPreference(const QString& value, const QString& key,
                                                                      const QString& domain)
{
    return writeMachineWideOrLog(key, domain, value);
}

bool SimulatedAdministrationLibrary::writeMachineWideArrayPreference(const QVariantList& value, const QString& key,
                                                                     const QString& domain)
{
    return writeMachineWideOrLog(key, domain, value);
}

bool SimulatedAdministrationLibrary::writeMachineWideDictionaryPreference(const QVariantMap& value,
                                                                          const QString& key, const QString& domain)
{
    return writeMachineWideOrLog(key, domain, value);
}

bool SimulatedAdministrationLibrary::writeOutMachineWidePreferences(const QString& domain)
{
    return m_defaults->synchronize(domain, Platform::Defaults::Scope{});
}

void SimulatedAdministrationLibrary::setSettingsStores(
    std::shared_ptr<SimulatedAuthorizationDatabase> authorizationDatabase,
    std::shared_ptr<SimulatedUserAuthentication> userAuthentication)
{
    // Assigned without a lock, so call this before other threads use the library. authenticate
    // accepts a missing authorization database and then caches nothing; setRightsShared and
    // authenticationFlags need their stores.
    m_authorizationDatabase = std::move(authorizationDatabase);
    m_userAuthentication = std::move(userAuthentication);
}

std::optional<Platform::Error> SimulatedAdministrationLibrary::setRightsShared(bool shared, const QStringList& rights)
{
    const auto failure = [](const QString& message) {
        return Platform::Error{QString::fromLatin1(errorDomain), -1, message};
    };
    if (m_failNextSettingsLock.exchange(false))
        return failure(QStringLiteral("The authorization database is busy."));
    if (const auto reason = m_authorizationDatabase->setShared(rights, shared))
        return failure(QStringLiteral("The authorization database was not changed: %1").arg(*reason));
    // authenticate consults the cache without asking the database, so an authorization left here
    // would go on answering requests after the lock. The whole cache goes, whichever rights were
    // locked. A failed change returns earlier and leaves it alone.
    if (!shared)
        destroyCachedCredentials();
    return std::nullopt;
}

std::optional<Platform::AdministrationLibrary::UserAuthenticationFlags>
SimulatedAdministrationLibrary::authenticationFlags(const QString& userName) const
{
    // The directory decides whether the user exists; an empty result means no such user, not a
    // user without flags.
    if (!m_directory->user(userName))
        return std::nullopt;
    return m_userAuthentication->flags(userName);
}

std::shared_ptr<Platform::Authorization> SimulatedAdministrationLibrary::cachedAuthorization() const
{
    QMutexLocker lock(&m_mutex);
    return m_cached;
}

QWindow* SimulatedAdministrationLibrary::windowWithNumber(quintptr windowNumber)
{
    // The cast also fails when there is no application object at all, so console programs and
    // early calls get null instead of touching the window list.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    const auto windows = QGuiApplication::allWindows();
    for (QWindow* window : windows) {
        // handle() is tested first because winId() creates a native window for a QWindow that has
        // none; a mere lookup must not do that.
        if (window->handle() && window->winId() == windowNumber)
            return window;
    }
    return nullptr;
}

void SimulatedAdministrationLibrary::answer(AuthenticationCallback callback,
                                            std::shared_ptr<Platform::Authorization> authorization,
                                            std::optional<Platform::Error> error)
{
    // The zero timer defers the callback to the event loop, so a caller of authenticate gets these
    // answers only after the call has returned. With m_context as receiver, the callback is
    // dropped if the library goes first.
    QTimer::singleShot(0, m_context.get(), [callback = std::move(callback), authorization, error] {
        callback(authorization, error);
    });
}

void SimulatedAdministrationLibrary::authenticate(quintptr windowNumber, AuthenticationCallback callback)
{
    QWindow* window = windowWithNumber(windowNumber);
    if (!window) {
        answer(std::move(callback), nullptr,
               adminError(noSuchWindow, QStringLiteral("No window has the number %1.").arg(windowNumber)));
        return;
    }
    // One snapshot serves both the cache test and the later grant, so changing the configuration
    // while the prompt is open does not change what this request receives.
    const QStringList rights = currentRights();
    // The cached authorization has to cover every right asked: one holding {A, B} answers a
    // request for {A} at once, while {A, C} leads to a prompt. With no rights configured, any
    // cached authorization is enough.
    if (const auto cached = cachedAuthorization();
        cached && std::all_of(rights.begin(), rights.end(), [&](const QString& r) { return cached->hasRight(r); })) {
        answer(std::move(callback), cached, std::nullopt);
        return;
    }

    // Answered once, by the prompt: its Cancel, or its verdict's answer. A prompt taken away
    // while its password is checked was answered as cancelled, and the check's verdict, taken in
    // no more, grants nothing.
    SimulatedPrompts::Request request;
    request.title = QStringLiteral("Zemvar asks to change a protected setting.");
    request.message = QStringLiteral("An administrator’s name and password are needed for this change.");
    // Captures the bare this pointer, so it may run only once the context was found alive, as the
    // continuation below does. Only the shared state of "system.preferences" decides about
    // caching; the authorization is returned either way.
    const auto grant = [this](const QString& userName, const QStringList& rights) {
        auto authorization = std::make_shared<SimulatedAuthorization>(userName, rights);
        if (m_authorizationDatabase && m_authorizationDatabase->isShared(QStringLiteral("system.preferences")))
            authenticateWithAuthorization(authorization);
        return authorization;
    };
    // The callback is captured by copy here and in cancel, so the original is still usable if
    // begin refuses the request. The QPointer turns null when the library is destroyed while the
    // prompt remains.
    request.submit = [directory = m_directory, context = QPointer<QObject>(m_context.get()), callback, rights,
                      grant](const QString& userName, const QByteArray& password, SimulatedPrompts::Verdict verdict) {
        if (!context) {
            verdict(true, {}, {});
            return;
        }
        // The watcher ends with the library: an answer after that goes nowhere.
        auto* watcher = new QFutureWatcher<bool>(context);
        // Connected before setFuture, so a check that ends quickly cannot finish unnoticed. The
        // result is copied out first because the continuation may run after the watcher is
        // deleted, and deleteLater avoids destroying the watcher inside its own signal.
        QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher, [=] {
            const bool granted = watcher->result();
            watcher->deleteLater();
            verdict(true, {}, [=] {
                if (!context)
                    return;  // the library went while the verdict waited
                if (granted)
                    callback(grant(userName, rights), std::nullopt);
                else
                    callback(nullptr, adminError(denied, QStringLiteral("The user name or password is wrong, or the "
                                                                        "user is not an administrator.")));
            });
        });
        // The worker owns its copy of the password and wipes it when the check is done; mutable
        // lets wipe alter the captured bytes. The directory is called from this thread, so it has
        // to bear calls off the GUI thread.
        auto check = [directory, userName, password = Platform::copySecret(password)]() mutable {
            const std::optional<Platform::UserRecord> user = directory->user(userName);
            // The password is verified only for a user who exists and is an administrator. All
            // three failures become one false, hence the single denied error.
            const bool granted = user && user->isAdministrator && directory->verifyPassword(userName, password);
            Platform::wipe(password);
            return granted;
        };
        watcher->setFuture(QtConcurrent::run(std::move(check)));
    };
    request.cancel = [callback] {
        callback(nullptr, adminError(cancelled, QStringLiteral("The user cancelled the authorization.")));
    };
    if (!m_prompts->begin(window, std::move(request)))
        answer(std::move(callback), nullptr,
               adminError(promptAlreadyShown,
                          QStringLiteral("An authorization prompt is already showing for this window.")));
}

void SimulatedAdministrationLibrary::withdrawAuthentication(quintptr windowNumber)
{
    // A number that matches no window is ignored, so withdrawing after the window closed is
    // harmless.
    if (QWindow* window = windowWithNumber(windowNumber))
        m_prompts->withdraw(window);
}

void SimulatedAdministrationLibrary::setAppPolicy(std::shared_ptr<SimulatedAssessmentService> assessment,
                                                  std::shared_ptr<SimulatedExecutionPolicyService> executionPolicy)
{
    // The level methods dereference both services without a test, so this has to come before them.
    m_assessment = std::move(assessment);
    m_executionPolicy = std::move(executionPolicy);
}

int SimulatedAdministrationLibrary::appInstallationRestrictionLevel() const
{
    return m_assessment->restrictionLevel();
}

bool SimulatedAdministrationLibrary::setAppInstallationRestrictionLevel(int level, Platform::Error* error)
{
    const auto fail = [error](ErrorCode code, const QString& message) {
        if (error)
            *error = adminError(code, message);
        return false;
    };
    if (!SimulatedAssessmentService::isRestrictionLevel(level))
        return fail(levelRefused, QStringLiteral("%1 is not an app-installation restriction level.").arg(level));
    // Only noRestriction depends on the execution policy; other valid levels go straight to the
    // store.
    if (level == noRestriction && !m_executionPolicy->canSelectPolicy(Platform::ExecutionPolicyService::kAnywherePolicy))
        return fail(levelRefused, QStringLiteral("The execution policy does not let apps from anywhere open."));
    QString reason;
    // The flag is consumed only once a level has passed both checks, so a refused level leaves it
    // armed. The simulated failure and a real one both fall through to levelNotStored, each with
    // its reason.
    if (m_failNextLevelWrite.exchange(false))
        reason = QStringLiteral("the system configuration is busy");
    else if (m_assessment->setRestrictionLevel(level, &reason))
        return true;
    return fail(levelNotStored, QStringLiteral("The restriction level was not stored: %1").arg(reason));
}

std::optional<Platform::UserRecord> SimulatedAdministrationLibrary::currentUser() const
{
    return consoleUser(*m_deviceFacts, *m_directory);
}

std::optional<QString> SimulatedAdministrationLibrary::automaticLoginUser() const
{
    const QVariant user = m_defaults->value(kLoginWindowDomain, kAutoLoginUserKey);
    // The type is checked because toString would also convert a number: a stored 501 would
    // otherwise name a user "501".
    if (user.typeId() != QMetaType::QString || user.toString().isEmpty())
        return std::nullopt;
    return user.toString();
}

bool SimulatedAdministrationLibrary::setAutomaticLoginUser(const std::optional<QString>& name, QString* error)
{
    const StoredValue::ChangeScope change;  // the users read decide whether the name is one
    // Clearing the setting needs no account lookup. A name has to equal an account's record name
    // exactly, including case.
    if (name) {
        // A directory that cannot be read is said as such, never as a missing user.
        const auto accounts = m_accounts->accounts(error);
        if (!accounts)
            return false;
        if (std::none_of(accounts->cbegin(), accounts->cend(), [&](const auto& account) { return account.record.name == *name; })) {
            *error = QStringLiteral("no user named %1").arg(Platform::SafeText::quoted(*name));
            return false;
        }
    }
    return m_defaults->setScopedValue(kLoginWindowDomain, kAutoLoginUserKey, name ? QVariant(*name) : QVariant(),
                                      Platform::Defaults::Scope{}, error);
}

} // namespace Simulated
