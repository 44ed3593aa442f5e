// The engine's turn-on and turn-off: the entries, the users-without-password alert, the recovery
// sheet's hand-over, the conversions and the removal of the recovery users.

#include "ZVFSController.h"

#include "Support/PreferenceValue.h"

#include "FDEMultiUserTableDatasource.h"
#include "OstremTexts.h"
#include "SentivaPrefDebugLog.h"
#include "ZVFSFDERecoveryController.h"
#include "Support/FeatureFlags.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/ConfigurationProfiles.h"
#include "Platform/DeviceFacts.h"
#include "Platform/DirectoryService.h"
#include "Platform/Platform.h"
#include "Platform/RecoveryKeyStore.h"
#include "Platform/Secret.h"
#include "Platform/TrustCircle.h"

#include <QDialog>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtConcurrent/qtconcurrenttask.h>

#include <qcoro/qcorofuture.h>

namespace {

// The pool priority of the conversion start: ahead of the pane's other background work.
constexpr int kHighPriority = QThread::HighestPriority;

// Builds the "file:line" text for log lines; callers pass __FILE__ and __LINE__ themselves so that
// it points at the call and not at this function.
QString where(const char* file, int line)
{
    return QStringLiteral("%1:%2").arg(QLatin1String(file)).arg(line);
}

// The promotion sheet's title for a turn-on or turn-off, naming the administrator.
QString unlockTitle(bool turnOn, const QString& fullName)
{
    if (turnOn) {
        //% "To enable Ostrem, enter the password for “%@”."
        return fillPlaceholders(qtTrId("To enable Ostrem, enter the password for “%@”."), {fullName});
    }
    //% "To disable Ostrem, enter the password for “%@”."
    return fillPlaceholders(qtTrId("To disable Ostrem, enter the password for “%@”."), {fullName});
}

// The informative text of the users-without-password alert; names are full names.
QString emptyPasswordText(const ZVFSController::UnlockUser& unlockUser,
                          const QList<Platform::AdministrationLibrary::LocalUser>& users)
{
    // The administrator's own missing password wins over the list: the names in users are then not
    // looked at, which lets a caller pass an empty list for that case.
    if (unlockUser.hasEmptyPassword)
        return OstremTexts::administratorWithoutPasswordText(unlockUser.record.fullName);
    QStringList names;
    for (const Platform::AdministrationLibrary::LocalUser& user : users)
        names.append(user.record.fullName);
    return OstremTexts::usersWithoutPasswordText(names);
}

// The single Cancel button has index 0, the index for which showEmptyPasswordAlert calls the
// status handler.
OstremAlert emptyPasswordAlert(const ZVFSController::UnlockUser& unlockUser,
                               const QList<Platform::AdministrationLibrary::LocalUser>& users)
{
    return OstremAlert{OstremTexts::emptyPasswordAlertTitle(), emptyPasswordText(unlockUser, users),
                       {OstremTexts::cancelButton()}};
}

// The alert of a conversion that did not start: the service's message for the code, else ours.
OstremAlert conversionFailedAlert(const std::shared_ptr<Platform::DiskManagementManager>& manager, int result,
                                  bool encrypting)
{
    // A null manager counts as having no message, so the result code still reaches the user
    // through the general text below.
    std::optional<QString> message = manager ? manager->messageForResult(result) : std::nullopt;
    if (!message) {
        QString format;
        if (encrypting) {
            //% "Ostrem couldn’t be enabled because an unexpected error occurred while converting the disk (error %d)."
            format = qtTrId("Ostrem couldn’t be enabled because an unexpected error occurred while converting the disk (error %d).");
        } else {
            //% "Ostrem couldn’t be disabled because an unexpected error occurred while converting the disk (error %d)."
            format = qtTrId("Ostrem couldn’t be disabled because an unexpected error occurred while converting the disk (error %d).");
        }
        // The number is put in after translation, so a translated text has to keep the literal %d.
        // A result of 5 gives "(error 5)".
        message = format.replace(QLatin1String("%d"), QString::number(result));
    }
    //% "Ostrem Failed"
    return OstremAlert::withOK(qtTrId("Ostrem Failed"), *message);
}

// Marks the unlock user's password policy for encryption on or off, on the pool; the password
// is wiped there.
QFuture<std::optional<Platform::Error>> updateEncryptionPolicy(QString name, QString password, bool on)
{
    // The lambda is mutable because the captured secret is overwritten after use. A caller that
    // still needs its password has to hand over its own copy, as the turn-on does with copySecret;
    // the turn-off moves its last one in.
    return QtConcurrent::run([name = std::move(name), secret = std::move(password), on]() mutable {
        std::optional<Platform::Error> error = Platform::administration().updateEncryptionPasswordPolicy(name, secret, on);
        Platform::wipe(secret);
        return error;
    });
}

// The manager that says what a result code means: the set-up's, else a new one.
std::shared_ptr<Platform::DiskManagementManager> messageSource()
{
    // Reusing the set-up's manager is preferred; the fallback keeps messages available when there
    // is no shared one.
    std::shared_ptr<Platform::DiskManagementManager> manager = ZVFSController::sharedVolmarManager();
    return manager ? manager : Platform::diskManagement().makeManager();
}

} // namespace

// Ends a request without calling the status handler. Paths that owe the caller an answer call it
// before coming here, and code that still needs the credentials has to copy them first.
void ZVFSController::endRequest()
{
    // Every password and key of the request goes with it: the unlock user's, those entered for
    // the users (also the unlock user's own, read by the validation), the recovery sheet's.
    wipeUnlockCredentials();
    if (m_multiUsersTableDatasource)
        m_multiUsersTableDatasource->clearEnteredPasswords();
    if (m_recoveryController)
        m_recoveryController->wipeCredentials();
    {
        // m_atomicMutex guards m_recoveryKey. The block releases it before the signal, so a
        // directly connected slot does not run with the mutex held.
        QMutexLocker lock(&m_atomicMutex);
        Platform::wipe(m_recoveryKey);
        m_recoveryKey.clear();
    }
    emit requestEnded();
}

void ZVFSController::callStatusHandler()
{
    // The handler is called through a local copy, so it stays valid if the call replaces
    // m_statusHandler or destroys this controller. Callers that go on afterwards check a QPointer
    // first.
    if (StatusHandler handler = m_statusHandler)
        handler();
}

// ---- the entries -----------------------------------------------------------------------------

void ZVFSController::fdeToggle(bool turnOn, bool comingFromNimbra, StatusHandler statusHandler)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("fdeToggle:%1 comingFromNimbra:%2").arg(int(turnOn)).arg(int(comingFromNimbra)));
    validateThenToggle(turnOn, std::move(statusHandler),
                       [this, comingFromNimbra](const UnlockUser& user) { this->turnOn(user, comingFromNimbra); });
}

// Differs from fdeToggle in the turn-on step alone: defaultTurnOn shows no recovery sheet. Turning
// off is the same for both entries.
void ZVFSController::defaultFDEToggle(bool turnOn, StatusHandler statusHandler)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("defaultFDEToggle:%1").arg(int(turnOn)));
    validateThenToggle(turnOn, std::move(statusHandler), [this](const UnlockUser& user) { defaultTurnOn(user); });
}

// Common front of both entries. It stores the handler, has the unlock user validated and then
// branches; turnOnFor runs for a turn-on with a valid user. If the validation cannot start or
// yields no user, the request ends without a call to the handler.
void ZVFSController::validateThenToggle(bool turnOn, StatusHandler statusHandler,
                                        std::function<void(const UnlockUser&)> turnOnFor)
{
    m_statusHandler = std::move(statusHandler);
    TitleCallback title = [turnOn](const QString& fullName) { return unlockTitle(turnOn, fullName); };
    // The validation answers later, when the controller may be gone. The guard is tested before
    // turnOnFor is called, since the entries' lambdas hold a plain this.
    QPointer<ZVFSController> self(this);
    const bool started = _validateUnlockUser(
        std::move(title), [self, turnOn, turnOnFor = std::move(turnOnFor)](std::optional<UnlockUser> user) {
            if (!self)
                return;
            if (!user)
                self->endRequest();
            else if (turnOn)
                turnOnFor(*user);
            else
                self->turnOff(*user);
        });
    if (!started)
        endRequest();
}

// ---- turning on ------------------------------------------------------------------------------

void ZVFSController::showEmptyPasswordAlert(const UnlockUser& user,
                                            const QList<Platform::AdministrationLibrary::LocalUser>& users)
{
    QPointer<ZVFSController> self(this);
    const bool shown = OstremAlertPresenter::shared().beginSheet(
        emptyPasswordAlert(user, users), m_mainWindow, [self](int button) {
            if (!self)
                return;
            // Index 0 is Cancel, so the caller hears that the turn-on went no further. An alert
            // closed in another way ends the request silently.
            if (button == 0)
                self->callStatusHandler();
            // Tested again because the handler just called may have destroyed the controller.
            if (self)
                self->endRequest();
        });
    // No sheet means no button callback, so the request has to be ended here or its passwords
    // would stay in memory.
    if (!shown)
        endRequest();
}

void ZVFSController::turnOn(const UnlockUser& user, bool comingFromNimbra)
{
    // The validation leaves the UUID to be filled in here. runRecoveryUIFinished refuses to
    // encrypt when the guid is empty, so this has to happen before the recovery sheet.
    if (m_unlockCredentials)
        m_unlockCredentials->guid = user.record.uuid;
    // A missing table counts as no users without a password; the unlock user is still checked on
    // its own.
    const QList<FDEMultiUserTableDatasource::LocalUser> emptyPasswordUsers =
        m_multiUsersTableDatasource ? m_multiUsersTableDatasource->emptyPasswordUsers()
                                    : QList<FDEMultiUserTableDatasource::LocalUser>();
    if (user.hasEmptyPassword || !emptyPasswordUsers.isEmpty()) {
        showEmptyPasswordAlert(user, emptyPasswordUsers);
        return;
    }
    //% "Continue"
    setMultiUsersOKButtonTitle(qtTrId("Continue"));
    _beginEnableFDEUsersUI(true, comingFromNimbra);
}

void ZVFSController::_beginEnableFDEUsersUI(bool turnOn, bool comingFromNimbra)
{
    SENTIVA_DEBUG_LOG(
        QStringLiteral("_beginEnableFDEUsersUI:%1 comingFromNimbra:%2").arg(int(turnOn)).arg(int(comingFromNimbra)));
    // The returned task is not awaited. It runs on from the event loop and ends the request itself
    // when the sheet cannot be shown.
    beginEnableFDEUsersUI(comingFromNimbra);
}

// Asks the configuration profiles on the pool where a personal recovery key is to be sent. True
// means the turn-on may continue, and *location is written just for a redirection. False means
// either that an error was shown or that the controller is gone, so the caller tests its own guard
// before ending the request.
QCoro::Task<bool> ZVFSController::readEscrowRedirection(std::optional<QString>* location)
{
    QPointer<ZVFSController> self(this);
    QFuture<Platform::ConfigurationProfiles::EscrowRedirection> reading =
        QtConcurrent::run([] { return Platform::configurationProfiles().personalRecoveryKeyEscrowRedirection(); });
    const Platform::ConfigurationProfiles::EscrowRedirection redirection = co_await reading;
    // This comes before location is touched, because both callers pass the address of a member of
    // this controller.
    if (!self)
        co_return false;
    using Redirection = Platform::ConfigurationProfiles::EscrowRedirection;
    // A redirection without a location is treated like a failed reading: going on would encrypt
    // the disk with nowhere to send the key.
    if (redirection.result == Redirection::failed
        || (redirection.result == Redirection::redirected && redirection.location.isEmpty())) {
        // The error may be absent, for instance with an empty location. The default Error then has
        // an empty message, which selects the general text below.
        const Platform::Error error = redirection.error.value_or(Platform::Error{});
        qCWarning(lcSystem).noquote()
            << QStringLiteral("### Error: %1 (%2)").arg(error.description(), where(__FILE__, __LINE__));
        OstremAlert alert;
        if (error.message.isEmpty()) {
            //% "A configuration error occurred."
            alert.messageText = qtTrId("A configuration error occurred.");
            //% "The disk will not be encrypted."
            alert.informativeText = qtTrId("The disk will not be encrypted.");
            alert.buttons = {OstremTexts::cancelButton()};
        } else {
            alert = OstremAlert::fromError(error);
        }
        showErrorSheet(alert);
        co_return false;
    }
    if (redirection.result == Redirection::redirected)
        *location = redirection.location;
    co_return true;
}

// Prepares and shows the recovery sheet: the redirection is read first, then the account name, and
// the new controller is fully set up before it starts. After each wait the controller may be gone,
// so self is tested before members are used.
QCoro::Task<> ZVFSController::beginEnableFDEUsersUI(bool comingFromNimbra)
{
    QPointer<ZVFSController> self(this);
    std::optional<QString>& location = m_rememberedRedirectLocation;
    if (!co_await readEscrowRedirection(&location)) {
        if (self)
            endRequest();  // the handler is not called: the caller's control stays as it was
        co_return;
    }
    // The account store may be slow to answer: waited for on the pool, at most 5 s.
    QFuture<std::optional<QString>> lookingUp = QtConcurrent::run(&ZVFSFDERecoveryController::nimbraAccountName);
    const std::optional<QString> nimbraID = co_await lookingUp;
    if (!self)
        co_return;
    // Replaces the sheet controller of an earlier request. The plain pointer taken from it is
    // compared with m_recoveryController before it is used again after the wait below.
    m_recoveryController = ZVFSFDERecoveryController::create();
    ZVFSFDERecoveryController* controller = m_recoveryController.get();
    if (!controller) {
        endRequest();
        co_return;
    }
    controller->setRedirectLocation(location);
    controller->setDelegate(this);
    controller->setNimbraID(nimbraID);
    FDEMultiUserTableDatasource* table = m_multiUsersTableDatasource;
    // The table is handed over when some but not all users are locked out, judged by the counts.
    // With 3 users to enable, 1 locked out passes it on; 0 or 3 do not.
    if (table && !table->lockedOutUsers().isEmpty()
        && table->lockedOutUsers().size() != table->usersToEnableForFDE().size())
        controller->setMultiUsersDataSource(table);
    if (comingFromNimbra)
        controller->setPreselectNimbraRadio(true);
    // The waits above leave time for the request to be ended and its credentials wiped, so they
    // are tested again before being copied.
    if (!m_unlockCredentials) {
        endRequest();
        co_return;
    }
    // Named first: GCC 12 can destroy a temporary of an awaited call twice.
    ZVFSFDERecoveryController::Credentials credentials{Platform::copySecret(m_unlockCredentials->name),
                                                       Platform::copySecret(m_unlockCredentials->password),
                                                       m_unlockCredentials->guid};
    co_await controller->startWithWindow(m_mainWindow, std::move(credentials));
    // The pointer comparison has to come before hasBegun(): if another request has put in a new
    // controller, the old pointer may dangle and the new request must not be ended from here.
    if (self && m_recoveryController.get() == controller && !controller->hasBegun())
        endRequest();  // the sheet could not start: no handler call
}

void ZVFSController::recoveryUIClosed()
{
    SENTIVA_DEBUG_LOG(QStringLiteral("recoveryUIClosed"));
    callStatusHandler();
    endRequest();
}

// Reached from the recovery sheet and, without a sheet, from defaultTurnOn. The conversion runs on
// in its own task, so this returns before the disk has been touched.
void ZVFSController::recoveryUIFinished()
{
    SENTIVA_DEBUG_LOG(QStringLiteral("recoveryUIFinished"));
    runRecoveryUIFinished();
}

// Starts the encryption: it sets up the volume manager, turns the password policy on, starts the
// conversion on the pool and shows a failure. The status handler is called twice on a full run,
// once before the set-up and once after the start is queued.
QCoro::Task<> ZVFSController::runRecoveryUIFinished()
{
    QPointer<ZVFSController> self(this);
    // What the conversion needs, read before the caller hears of the request.
    const QString guid = m_unlockCredentials ? m_unlockCredentials->guid : QString();
    // The copies are this coroutine's own, so they outlive a wipe of m_unlockCredentials by the
    // handler or during a wait.
    const QString name = m_unlockCredentials ? Platform::copySecret(m_unlockCredentials->name) : QString();
    QString password = m_unlockCredentials ? Platform::copySecret(m_unlockCredentials->password) : QString();
    // Null for a turn-on without a sheet. Otherwise it serves to recognise the controller this run
    // began with.
    ZVFSFDERecoveryController* sheet = m_recoveryController.get();
    // Common end of the run. It uses members, so it may be called just while self is set, and it
    // leaves the sheet alone if m_recoveryController has been replaced meanwhile.
    const auto stop = [&] {
        Platform::wipe(password);
        if (sheet && m_recoveryController.get() == sheet)
            sheet->endRestartSheet();
        endRequest();
    };
    callStatusHandler();
    if (!self)
        co_return;
    if (!_setupVolmar()) {
        qCWarning(lcSystem).noquote() << QStringLiteral("### _setupVolmar failed (%1)").arg(where(__FILE__, __LINE__));
        stop();
        co_return;
    }
    // The disk is dereferenced when the conversion starts, so a set-up that found none has to stop
    // here.
    if (!m_diskRef) {
        stop();
        co_return;
    }
    SENTIVA_DEBUG_LOG(QStringLiteral("begin ZVFS encryption"));
    if (guid.isEmpty()) {
        qCWarning(lcSystem).noquote() << QStringLiteral("### (%1) missing unlock UUID").arg(where(__FILE__, __LINE__));
        stop();
        co_return;
    }
    if (password.isEmpty()) {
        qCWarning(lcSystem).noquote() << QStringLiteral("### (%1) missing unlock passData").arg(where(__FILE__, __LINE__));
        stop();
        co_return;
    }
    // The policy goes on before the conversion and is taken back if that fails. A copy is passed
    // because the pool wipes what it gets, while the conversion still needs the password.
    QFuture<std::optional<Platform::Error>> updating = updateEncryptionPolicy(name, Platform::copySecret(password), true);
    const std::optional<Platform::Error> policyError = co_await updating;
    if (!self)
        co_return;
    if (policyError) {
        qCWarning(lcSystem).noquote()
            << QStringLiteral("%1 (%2): %3").arg(QLatin1String(__func__)).arg(__LINE__).arg(policyError->description());
        const OstremAlert alert = OstremAlert::fromError(*policyError);
        co_await OstremAlertPresenter::shared().runModal(alert);
        if (self)
            stop();
        co_return;
    }

    SENTIVA_DEBUG_LOG(QStringLiteral("Really begin ZVFS encryption"));
    // Stays true from before the start is queued until its result is in, and is cleared for
    // success and failure alike.
    m_didStartMigrationToEncryptedVolume = true;
    // The task builder is used because QtConcurrent::run takes no priority. What the worker needs
    // is captured by value, so it can finish after the controller is gone, and it wipes its own
    // UTF-8 copy of the password.
    QFuture<int> starting = QtConcurrent::task([volume = m_zvfsVolmarManager, disk = *m_diskRef, guid,
                                                 passData = password.toUtf8()]() mutable {
                                int result = volume->startEncrypting(disk, guid, passData, {}, {});
                                Platform::wipe(passData);
                                return result;
                            })
                                .withPriority(kHighPriority)
                                .spawn();
    // The caller follows the conversion with its own timer from now on.
    callStatusHandler();
    if (!self)
        co_return;
    const int result = co_await starting;
    if (!self)
        co_return;
    m_didStartMigrationToEncryptedVolume = false;
    // Zero is success. The user table is fetched again so that it reflects the new state.
    if (result == 0) {
        sendFDEEvent(true);
        fdeStateChanged(true);
        if (m_multiUsersTableDatasource)
            m_multiUsersTableDatasource->fetchUsers(true);
    } else {
        qCWarning(lcSystem).noquote() << QStringLiteral("### startEncrypting failed: %1").arg(result);
        updateEncryptionPolicy(name, Platform::copySecret(password), false);  // its result is not looked at
        // Ended before the alert so that the restart sheet is not left standing behind it. stop()
        // calls this again at the end, so endRestartSheet has to bear a second call.
        if (sheet && m_recoveryController.get() == sheet)
            sheet->endRestartSheet();
        const OstremAlert alert = conversionFailedAlert(messageSource(), result, true);
        co_await OstremAlertPresenter::shared().runModal(alert);
        if (!self)
            co_return;
    }
    // Runs after a failed start as well as a successful one, since the failure branch does not
    // return.
    if (FeatureFlag::isEnabled(FeatureFlags::ostremByDefault)) {
        QFuture<std::optional<int>> counting = QtConcurrent::run([]() -> std::optional<int> {
            Platform::Error error;
            const std::shared_ptr<Platform::TrustCircleHandle> circle = Platform::trustCircle().create();
            // Without a circle there is no count and error keeps its default value, which is then
            // what gets logged.
            std::optional<int> peers = circle ? circle->totalTrustedPeers(&error) : std::nullopt;
            if (!peers)
                qCWarning(lcSystem).noquote() << error.description();
            return peers;
        });
        const std::optional<int> peers = co_await counting;
        if (!self)
            co_return;
        // The user's recovery key is shown with fewer than two trusted peers. An unknown count is
        // taken as 0: none or 1 gives true, 2 gives false.
        m_shouldShowUserRecoveryKey = peers.value_or(0) < 2;
    }
    stop();
}

// The second entry's turn-on: no sheet; the recovery comes from the directory or is a personal key.
QCoro::Task<> ZVFSController::defaultTurnOn(UnlockUser user)
{
    // user is taken by value because the caller's reference need not survive the first wait.
    QPointer<ZVFSController> self(this);
    if (m_unlockCredentials)
        m_unlockCredentials->guid = user.record.uuid;
    if (user.hasEmptyPassword) {
        // Just the unlock user is checked at this entry, so there are no other names to list.
        showEmptyPasswordAlert(user, {});
        co_return;
    }
    std::optional<QString>& location = m_defaultEntryRedirectLocation;
    if (!co_await readEscrowRedirection(&location)) {
        if (self)
            endRequest();
        co_return;
    }
    if (!self || !m_unlockCredentials)
        co_return;
    // What the worker brings back. option is 1 for a personal key saved in the key store, 2 for
    // institutional recovery, 3 for a personal key sent to the redirect location, and 0 if it
    // failed before a choice was made.
    struct Stored {
        int option = 0;
        std::optional<QString> key;
        std::optional<Platform::Error> error;
    };
    // The worker gets copies of the credentials and the location, so it touches no member of the
    // controller while it runs.
    QFuture<Stored> storing = QtConcurrent::run(
        [name = Platform::copySecret(m_unlockCredentials->name), password = Platform::copySecret(m_unlockCredentials->password),
         location]() mutable {
            Stored out;
            Platform::Error error;
            const std::shared_ptr<Platform::DirectoryNode> node = Platform::directory().openLocalNode(&error);
            if (!node)
                out.error = error;
            else
                out.error = node->authenticate(name, password);
            Platform::wipe(password);
            // A missing node always sets out.error, even if the error is blank, so node cannot be
            // null below this line.
            if (out.error)
                return out;
            // Institutional recovery goes before a personal key. No key is made in that case, so
            // m_recoveryKey is left alone.
            if (node->recoveryTypeMask() & Platform::DirectoryNode::institutionalRecoveryAvailable) {
                out.option = 2;
                out.error = node->setUpInstitutionalRecovery();
                return out;
            }
            out.key = node->createPersonalRecoveryKey(&error);
            if (!out.key) {
                out.error = error;
                return out;
            }
            // With a redirect location the key goes there and is not saved in the key store. If
            // sending or saving fails, out still carries the key together with the error.
            if (location) {
                out.option = 3;
                out.error = Platform::configurationProfiles().escrowRecoveryKey(*out.key, *location);
                return out;
            }
            out.option = 1;
            const QString serial = storedText(Platform::deviceFacts().fact(QStringLiteral("SerialNumber"))).value_or(QString());
            const QString displayName =
                storedText(Platform::deviceFacts().fact(QStringLiteral("UserAssignedDeviceName"))).value_or(QString());
            QString reason;
            if (!Platform::services().recoveryKeyStore->save(timeStamp(), serial, displayName, *out.key, &reason))
                out.error = Platform::Error{QStringLiteral("RecoveryKeyStore"), -1, reason};
            return out;
        });
    Stored stored = co_await storing;
    // Nobody is left to take over the key, so it is wiped here instead of being dropped with its
    // contents in memory.
    if (!self) {
        if (stored.key)
            Platform::wipe(*stored.key);
        co_return;
    }
    m_recoveryOption = stored.option;
    // Done before the error is looked at: a key that could not be stored also moves into
    // m_recoveryKey, and the endRequest on the error path wipes it from there.
    if (stored.key) {
        QMutexLocker lock(&m_atomicMutex);
        Platform::wipe(m_recoveryKey);
        m_recoveryKey = std::move(*stored.key);
    }
    if (stored.error) {
        qCWarning(lcSystem).noquote() << stored.error->description();
        const OstremAlert alert = OstremAlert::fromError(*stored.error);
        co_await OstremAlertPresenter::shared().runModal(alert);
        // Takes the same way out as a closed sheet: the handler is called, then the request ends.
        if (self)
            recoveryUIClosed();
        co_return;
    }
    recoveryUIFinished();
}

// ---- turning off -----------------------------------------------------------------------------

void ZVFSController::turnOff(const UnlockUser& user)
{
    // _revertFromLayrex needs the UUID to name the user who unlocks the disk and stops if it is
    // empty.
    if (m_unlockCredentials)
        m_unlockCredentials->guid = user.record.uuid;
    const OstremAlert alert{OstremTexts::turnOffQuestionTitle(), OstremTexts::turnOffQuestionMessage(),
                            {OstremTexts::turnOffButton(), OstremTexts::cancelButton()}};
    QPointer<ZVFSController> self(this);
    const bool shown = OstremAlertPresenter::shared().beginSheet(alert, m_mainWindow, [self](int button) {
        if (!self)
            return;
        // Index 0 is the turn-off button. The request is left open here because confirmedTurnOff
        // still needs the credentials and ends it itself. Any other answer calls the handler and
        // ends the request at once.
        if (button == 0) {
            self->confirmedTurnOff();
            return;
        }
        self->callStatusHandler();
        if (self)
            self->endRequest();
    });
    if (!shown)
        endRequest();
}

// The credentials have to last until _revertFromLayrex is through, so endRequest comes last. On a
// successful run the handler is called twice: inside _revertFromLayrex, and here after the state
// change.
QCoro::Task<> ZVFSController::confirmedTurnOff()
{
    QPointer<ZVFSController> self(this);
    StatusHandler handler = m_statusHandler;
    co_await _revertFromLayrex(handler);
    if (!self)
        co_return;
    fdeStateChanged(false);
    callStatusHandler();
    if (self)
        endRequest();
}

// Turns the encryption off in a fixed order: the decryption is started, then the recovery users
// are removed, the password policy is turned off and the stored key deleted. Starting first means
// that a refused conversion leaves the means of recovery in place.
QCoro::Task<bool> ZVFSController::_revertFromLayrex(StatusHandler handler)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("revertFromLayrex"));
    QPointer<ZVFSController> self(this);
    // Refers to the parameter, which lives in the coroutine's frame and so stays valid across the
    // waits.
    const auto callHandler = [&handler] {
        if (handler)
            handler();
    };
    if (!m_diskRef) {
        qCCritical(lcSystem).noquote() << "_diskRef is nil!";
        callHandler();
        co_return false;
    }
    const QString guid = m_unlockCredentials ? m_unlockCredentials->guid : QString();
    const QString name = m_unlockCredentials ? Platform::copySecret(m_unlockCredentials->name) : QString();
    QString password = m_unlockCredentials ? Platform::copySecret(m_unlockCredentials->password) : QString();
    if (guid.isEmpty()) {
        qCWarning(lcSystem).noquote() << QStringLiteral("### (%1) missing unlock UUID").arg(where(__FILE__, __LINE__));
        co_return false;
    }
    if (password.isEmpty()) {
        qCWarning(lcSystem).noquote() << QStringLiteral("### (%1) missing unlock passData").arg(where(__FILE__, __LINE__));
        co_return false;
    }
    QFuture<int> starting = QtConcurrent::run([volume = m_zvfsVolmarManager, disk = *m_diskRef, guid,
                                               passData = password.toUtf8()]() mutable {
        QVariantMap options{{QStringLiteral("PlainPassphrase"), passData}, {QStringLiteral("CryptoUserUUID"), guid}};
        const int result = volume->startDecrypting(disk, options);
        // QByteArray shares its buffer, so the map is emptied first. While it still held passData,
        // overwriting would detach a new copy and leave the passphrase in the old one.
        options.clear();
        Platform::wipe(passData);
        return result;
    });
    const int result = co_await starting;
    SENTIVA_DEBUG_LOG(QStringLiteral("startDecrypting result: %1").arg(result));
    if (!self) {
        Platform::wipe(password);
        co_return false;
    }
    if (result != 0) {
        // Nothing was converted: the recovery users, the stored key and the policy stay as they are.
        Platform::wipe(password);
        const OstremAlert alert = conversionFailedAlert(messageSource(), result, false);
        co_await OstremAlertPresenter::shared().runModal(alert);
        callHandler();
        co_return false;
    }
    // The removal gets its own copy because the policy change after it still needs the password.
    QString removalPassword = Platform::copySecret(password);
    const bool removed = co_await ZVFSFDERecoveryController::removeRecoveryKeysForGUID(guid, name, std::move(removalPassword));
    // If the recovery users could not be removed, the policy and the stored key are left as they
    // are and no event is sent.
    if (!self || !removed) {
        Platform::wipe(password);
        co_return false;
    }
    // The last use of the password, so it is moved and the pool wipes it.
    QFuture<std::optional<Platform::Error>> updating = updateEncryptionPolicy(name, std::move(password), false);
    const std::optional<Platform::Error> policyError = co_await updating;
    if (!self)
        co_return false;
    // The error is shown but does not stop the run: the decryption has already started, so the
    // remaining clean-up still goes ahead.
    if (policyError) {
        const OstremAlert alert = OstremAlert::fromError(*policyError);
        co_await OstremAlertPresenter::shared().runModal(alert);
        if (!self)
            co_return false;
    }
    if (FeatureFlag::isEnabled(FeatureFlags::ostremByDefault)) {
        const QVariant serial = Platform::deviceFacts().fact(QStringLiteral("SerialNumber"));
        // Without a serial number the store's entry cannot be named, so this stops before the
        // deletion.
        if (serial.typeId() != QMetaType::QString) {
            qCCritical(lcSystem).noquote() << QStringLiteral("no serial number %1").arg(serial.typeId());
            co_return false;
        }
        // Not waited for: the store's answer is only logged.
        QThreadPool::globalInstance()->start([store = m_recoveryKeyStore, volume = timeStamp(), serial = serial.toString()] {
            QString error;
            if (store && !store->remove(volume, serial, &error))
                qCWarning(lcSystem).noquote()
                    << QStringLiteral("did not successfully delete from secrelle because of %1").arg(error);
        });
        // The shown key is cleared at once, whatever the store answers later.
        setRecoveryKeyTextForUI(QString());
    }
    sendFDEEvent(false);
    callHandler();
    co_return true;
}

// Removes the recovery users by themselves, without converting the disk or changing the policy.
// Without unlock credentials the three values passed on are empty.
QCoro::Task<bool> ZVFSController::removeRecoveryKeys()
{
    const QString guid = m_unlockCredentials ? m_unlockCredentials->guid : QString();
    const QString password = m_unlockCredentials ? Platform::copySecret(m_unlockCredentials->password) : QString();
    const QString name = m_unlockCredentials ? Platform::copySecret(m_unlockCredentials->name) : QString();
    const bool removed = co_await ZVFSFDERecoveryController::removeRecoveryKeysForGUID(guid, name, password);
    co_return removed;
}
