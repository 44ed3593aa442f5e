/*
 * Obtains an administrator's name and password and uses them to authorize the administration
 * library. A prompt first checks the cached pair against the directory and completes with it if it
 * still holds; otherwise a password sheet goes up. What is typed there passes through
 * verifyEntered() and verifyCredential(), which fills the cache, and once the sheet ends
 * sheetFinished() takes the pair from it to obtain the rights. The coroutines share the cache, its
 * generation and the current sheet, which can change during a co_await, so they look at them again
 * afterwards.
 */
#include "PasswordManager.h"

#include "Support/Logging.h"
#include "Support/PaneSelection.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Secret.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Asked for together in sheetFinished(), so one entered password serves for both.
const QStringList kAdminRights{QStringLiteral("system.preferences"), QStringLiteral("system.services.directory.configure")};

} // namespace

PasswordManager& PasswordManager::shared()
{
    static PasswordManager* instance = [] {
        auto* manager = new PasswordManager;
        // With this set, verifyCredential() rejects a user who is not an administrator before the
        // password is checked.
        manager->setRequiresAdmin(true);
        if (QCoreApplication::instance())
            manager->moveToThread(QCoreApplication::instance()->thread());
        // The host left the pane or revealed a place in it: the sheet goes, answered as cancelled.
        connect(&PaneSelection::shared(), &PaneSelection::promptsWithdrawn, manager, &PasswordManager::endSheet);
        return manager;
    }();
    return *instance;
}

// Forgets the password but keeps the user and the authorization; since prompt() needs both user
// and password, the next one shows a sheet. The sheet pointer is dropped without ending the sheet,
// so a verifyCredential() still waiting finds a different current sheet and rejects.
void PasswordManager::reset()
{
    if (m_cachedPassword)
        Platform::wipe(*m_cachedPassword);
    m_cachedPassword.reset();
    m_currentSheetController.reset();
    ++m_cacheGeneration;
}

void PasswordManager::endSheet()
{
    // A password of the sheet still being checked is not kept once the sheet went.
    if (const std::shared_ptr<Platform::PasswordSheet> sheet = std::exchange(m_currentSheetController, nullptr))
        sheet->endSheet();
}

// Unlike reset(), this forgets the user too and leaves the sheet pointer alone, because
// verifyCredential() calls it while its sheet is still in use.
void PasswordManager::clearCache()
{
    if (m_cachedPassword)
        Platform::wipe(*m_cachedPassword);
    m_cachedPassword.reset();
    m_cachedUser.reset();
    m_verifiedBy = nullptr;
    ++m_cacheGeneration;
}

void PasswordManager::promptForPasswordInWindow(QWindow* window, const QString& title, CompletionHandler completion)
{
    // The returned task is dropped; it starts at once and goes on by itself. With no cached pair
    // and no window the completion has already run when this returns, otherwise it comes later.
    prompt(window, title, std::move(completion));
}

// The arguments are taken by value because the coroutine outlives the call. The window is a
// QPointer since it may be destroyed during the co_await, and it is tested only after that.
QCoro::Task<> PasswordManager::prompt(QPointer<QWindow> window, QString title, CompletionHandler completion)
{
    if (m_cachedUser && m_cachedPassword) {
        // Reuse only while the password is still the user's: someone may have changed it since.
        const Platform::UserRecord user = *m_cachedUser;
        // clearCache() and reset() raise the counter. If it was 4 here and is 5 after the check,
        // the result speaks of a pair that is no longer the cached one, and the sheet is shown
        // instead.
        const quint64 generation = m_cacheGeneration;
        QByteArray password = m_cachedPassword->toUtf8();
        const std::shared_ptr<Platform::DirectoryService> directory = Platform::services().directory;
        // (The future is a named local: temporaries inside a co_await expression are not safe with
        // every compiler.)
        QFuture<bool> check = QtConcurrent::run([directory, name = user.name, password]() {
            return directory->verifyPassword(name, password);
        });
        const bool current = co_await check;
        Platform::wipe(password);
        if (current && generation == m_cacheGeneration && m_cachedPassword) {
            completion(user, Platform::copySecret(*m_cachedPassword));
            co_return;
        }
    }
    if (!window) {
        qCCritical(lcSystem).noquote() << QStringLiteral("Couldn\u2019t prompt password: no window.");
        // Two empty values mean that no pair was obtained, the same answer a cancelled sheet
        // gives.
        completion(std::nullopt, std::nullopt);
        co_return;
    }
    showSheet(window, title, std::move(completion));
}

void PasswordManager::showSheet(QWindow* window, const QString& title, CompletionHandler completion)
{
    // Only what this sheet verifies may complete it: a stale pair must not come back as verified
    // when the sheet is cancelled.
    clearCache();

    auto sheet = Platform::localAuthentication().createPasswordSheet();
    // Stored before the sheet begins, because verifyCredential() keeps a password only if its
    // sheet is the one held here.
    m_currentSheetController = sheet;
    Platform::PasswordSheetOptions options;
    options.applicationPasswordFallback = false;
    options.title = title;
    options.subtitleWithoutBiometrics = QString();
    options.passwordExtractable = true;
    options.biometricsEnabled = false;
    options.smartCardEnabled = false;
    options.showsUserNameField = true;
    options.anyAdministrator = true;
    sheet->setOptions(options);
    sheet->setDelegate(sheetDelegate(sheet));
    sheet->beginSheet(window, sheetCompletion(sheet, std::move(completion)));
}

// The sheet's callbacks each hold their own weak reference to the manager.
Platform::PasswordSheet::Delegate PasswordManager::sheetDelegate(std::weak_ptr<Platform::PasswordSheet> sheet)
{
    // The sheet is held weakly here because this callback is given to the sheet itself, and a
    // strong pointer could keep it alive through its own delegate.
    return [self = QPointer<PasswordManager>(this), sheet](uint userID, std::function<void(int)> reply) {
        if (!self) {
            qCCritical(lcSystem).noquote() << "Operation interrupted, no self.";
            reply(Platform::PasswordSheet::rejected);
            return;
        }
        self->verifyEntered(sheet, userID, std::move(reply));
    };
}

Platform::PasswordSheet::Completion PasswordManager::sheetCompletion(std::shared_ptr<Platform::PasswordSheet> sheet,
                                                                      CompletionHandler completion)
{
    // The sheet is held strongly here: sheetFinished() compares its address with m_verifiedBy, and
    // while it lives no other sheet can have that address.
    return [self = QPointer<PasswordManager>(this), sheet, completion = std::move(completion)](
               bool success, std::optional<Platform::Error> error) {
        if (success)
            qCInfo(lcSystem).noquote() << "AuthSheet finished successfully.";
        else
            qCInfo(lcSystem).noquote() << "AuthSheet finished with error: "
                    + (error ? error->description() : QStringLiteral("(none)"));
        // A sheet taken away while its verdict was on its way was answered as cancelled: the
        // password it checked is not kept for later.
        if (!success && self && self->m_verifiedBy == sheet.get())
            self->clearCache();
        // On to the GUI thread, later.
        QTimer::singleShot(0, QCoreApplication::instance(), [self, sheet, completion] {
            if (!self) {
                qCCritical(lcSystem).noquote() << "Operation interrupted, no self.";
                completion(std::nullopt, std::nullopt);
                return;
            }
            // Called after a failure as well; m_verifiedBy does not name this sheet then, so the
            // completion gets two empty values.
            self->sheetFinished(sheet, completion);
        });
    };
}

void PasswordManager::unverifiedDataEntered(uint userID, std::function<void(int verdict)> completion)
{
    // With no current sheet the weak pointer is empty and verifyEntered() replies with a
    // rejection.
    verifyEntered(m_currentSheetController, userID, std::move(completion));
}

void PasswordManager::verifyEntered(std::weak_ptr<Platform::PasswordSheet> weakSheet, uint userID,
                                    std::function<void(int)> reply)
{
    qCInfo(lcSystem).noquote() << "entered";
    const std::shared_ptr<Platform::PasswordSheet> sheet = weakSheet.lock();
    if (!sheet) {
        qCCritical(lcSystem).noquote() << "Could not obtain credentials: the sheet is gone";
        reply(Platform::PasswordSheet::rejected);
        return;
    }
    const QPointer<PasswordManager> self = this;
    sheet->context().credential(
        Platform::LocalAuthenticationContext::typedCredential,
        [self, sheet, userID, reply](std::optional<QByteArray> credential, std::optional<Platform::Error> error) {
            if (!credential) {
                qCCritical(lcSystem).noquote() << "Could not obtain credentials: "
                        + (error ? error->description() : QStringLiteral("(none)"));
                reply(Platform::PasswordSheet::rejected);
                return;
            }
            if (!self) {
                Platform::wipe(*credential);
                qCCritical(lcSystem).noquote() << "Operation interrupted, no self.";
                reply(Platform::PasswordSheet::rejected);
                return;
            }
            // The reply may come on any thread; the cache belongs to the GUI thread.
            QMetaObject::invokeMethod(self.data(), [self, sheet, userID, reply, typed = std::move(*credential)] {
                self->verifyCredential(sheet, userID, typed, reply);
            });
        });
}

QCoro::Task<> PasswordManager::verifyCredential(std::shared_ptr<Platform::PasswordSheet> sheet, uint userID,
                                                QByteArray typed, std::function<void(int)> reply)
{
    const std::optional<Platform::UserRecord> user = Platform::directory().user(userID, true);
    if (!user) {
        Platform::wipe(typed);
        qCCritical(lcSystem).noquote() << "Passcode verification finished early: user not found.";
        reply(Platform::PasswordSheet::rejected);
        co_return;
    }
    if (m_requiresAdmin && !user->isAdministrator) {
        Platform::wipe(typed);
        qCCritical(lcSystem).noquote() << "Passcode verification finished early: user needs to be admin.";
        reply(Platform::PasswordSheet::rejected);
        co_return;
    }
    // The user is set before the credential, so that the context checks the password against the
    // account that was entered. This runs on a worker thread to keep the GUI thread free.
    QFuture<bool> check = QtConcurrent::run([sheet, userID, typed] {
        sheet->context().setUserID(userID);
        return sheet->context().setCredential(typed, Platform::LocalAuthenticationContext::password);
    });
    const bool valid = co_await check;
    // The current sheet differs if endSheet(), reset() or another showSheet() ran during the
    // check.
    if (sheet != m_currentSheetController) {
        // The sheet went meanwhile, answered as cancelled: its password is not kept.
        Platform::wipe(typed);
        qCInfo(lcSystem).noquote() << "Passcode verification finished after the sheet went.";
        reply(Platform::PasswordSheet::rejected);
        co_return;
    }
    if (valid) {
        // Clearing first wipes the former password and raises the generation, so a prompt() still
        // checking the old pair does not hand out the new one.
        clearCache();
        m_cachedUser = user;
        m_cachedPassword = QString::fromUtf8(typed);
        // Used for comparison only; it ties the pair to this sheet, so that no other sheet can
        // complete with it.
        m_verifiedBy = sheet.get();
    } else {
        clearCache();
    }
    Platform::wipe(typed);
    qCInfo(lcSystem).noquote() << QStringLiteral("Passcode verification finished %1")
                                      .arg(valid ? QStringLiteral("successfully with passcode.")
                                                 : QStringLiteral("with wrong credentials."));
    // The reply comes after the cache is filled, because accepting lets the sheet finish and
    // sheetFinished() then reads the pair.
    reply(valid ? Platform::PasswordSheet::accepted : Platform::PasswordSheet::rejected);
}

QCoro::Task<> PasswordManager::sheetFinished(std::shared_ptr<Platform::PasswordSheet> sheet,
                                             CompletionHandler completion)
{
    if (!m_cachedUser || !m_cachedPassword || m_verifiedBy != sheet.get()) {
        qCCritical(lcSystem).noquote() << "No credentials to authenticate Admin! (unlock user is nil)";
        completion(std::nullopt, std::nullopt);
        co_return;
    }
    // Created on first need and kept, so later sheets extend the rights of the same authorization.
    if (!m_localAdminAuthorization)
        m_localAdminAuthorization = Platform::authorization().createAuthorization();
    const std::shared_ptr<Platform::Authorization> authorization = m_localAdminAuthorization;
    const std::shared_ptr<Platform::AuthorizationServices> services = Platform::services().authorization;
    QByteArray name = m_cachedUser->name.toUtf8();
    QByteArray password = m_cachedPassword->toUtf8();
    QFuture<std::optional<Platform::Error>> obtain = QtConcurrent::run([services, authorization, name, password] {
        return services->copyRights(*authorization, kAdminRights, name, password,
                                    Platform::AuthorizationServices::extendRights);
    });
    const std::optional<Platform::Error> error = co_await obtain;
    Platform::wipe(password);
    // An error here is only logged: the library is not given the authorization, but the completion
    // still receives the pair, whose password the sheet did verify.
    if (!error)
        Platform::administration().authenticateWithAuthorization(authorization);
    else
        qCCritical(lcSystem).noquote() << "obtain rights error " + error->description();
    // The pair as it stands now (reset() may have taken the password meanwhile).
    completion(m_cachedUser, m_cachedPassword ? std::optional<QString>(Platform::copySecret(*m_cachedPassword))
                                              : std::nullopt);
}
