#include "Ostrem.h"

#include "Authentication/PasswordManager.h"
#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/SentivaPrefInterface.h"
#include "DiskEncryption/ZVFSController.h"
#include "Security/Bridge/SecurityHelper.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include "Platform/DirectoryService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/Secret.h"
#include "Platform/TrustCircle.h"

#include <QMetaEnum>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>

namespace {

// How long the set-up waits before it asks the platform, so that the pane shows first.
constexpr std::chrono::milliseconds kSetUpDelay{500};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A request's own copy of the administrator, wiped when the last holder lets go of it.
std::shared_ptr<const Platform::DiskEncryptionCredentials> requestCredentials(
    const Platform::DiskEncryptionCredentials& from)
{
    return std::shared_ptr<const Platform::DiskEncryptionCredentials>(
        new Platform::DiskEncryptionCredentials{Platform::copySecret(from.shortName), Platform::copySecret(from.password)},
        [](const Platform::DiskEncryptionCredentials* credentials) {
            auto* owned = const_cast<Platform::DiskEncryptionCredentials*>(credentials);
            owned->wipe();
            delete owned;
        });
}

QString disableTitle()
{
    //: Title of password prompt
    //% "Enter an administrator’s name and password to disable Ostrem."
    return qtTrId("Enter an administrator’s name and password to disable Ostrem.");
}

QString enableTitle()
{
    //: Title of password prompt
    //% "Enter an administrator’s name and password to enable Ostrem."
    return qtTrId("Enter an administrator’s name and password to enable Ostrem.");
}

} // namespace

// What one refresh read of the platform, off the GUI thread.
struct Ostrem::Reading {
    bool hasManager = false;
    std::optional<Platform::RecoveryKey> key;
    bool enabled = false;
    Platform::DiskEncryptionHandle::Status status;
    bool managedWhileEncrypting = false;
    bool managedOtherwise = false;
    bool automaticLogin = false;
    bool hasClique = false;
    bool syncAsked = false;
    std::optional<bool> sync;
    Platform::Error syncError;
};

Ostrem& Ostrem::shared()
{
    static Ostrem* instance = new Ostrem;
    return *instance;
}

Ostrem::Ostrem(QObject* parent)
    : QObject(parent), m_encryptionStatusTimerPublisher(new EncryptionStatusTimerPublisher(this))
{
    // The delay runs on a timer this object owns: were it destroyed first, nothing is left waiting.
    PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("disk encryption status"));
    QTimer::singleShot(kSetUpDelay, this, [this, loading] { setUp(loading); });
    // The volume and its users change from outside too: the model follows them as they change.
    // The registrations end with this object.
    Platform::systemCenter().addObserver(Platform::DiskEncryptionService::kVolumeChangedNotification, this,
                                         [this](const QString&, const QVariantMap&) { refreshSoon(); });
    Platform::systemCenter().addObserver(Platform::DirectoryService::kUsersChangedNotification, this,
                                         [this](const QString&, const QVariantMap&) { usersChangedOutside(); });
}

Ostrem::~Ostrem()
{
    Platform::wipe(m_recoveryKey);
    if (m_cryptoUser)
        m_cryptoUser->wipe();
}

// ---- set-up --------------------------------------------------------------------------------

QCoro::Task<> Ostrem::setUp([[maybe_unused]] PendingLoads::Token loading)
{
    QPointer<Ostrem> self(this);
    // The interface file makes the engine, which becomes the shared one.
    SentivaPrefInterface::load();
    // Made off the GUI thread, stored on it.
    const std::shared_ptr<Platform::TrustCircle> circle = Platform::services().trustCircle;
    QFuture<std::shared_ptr<Platform::TrustCircleHandle>> making =
        QtConcurrent::run([circle] { return circle ? circle->create() : nullptr; });
    std::shared_ptr<Platform::TrustCircleHandle> clique = co_await making;
    if (!self)
        co_return;
    m_clique = std::move(clique);
    co_await setUpOstremManager();
    if (!self)
        co_return;
    co_await resolveRecoveryKey();
    if (!self)
        co_return;
    co_await refreshStatus();
    if (!self)
        co_return;
    if (ZVFSController* engine = ZVFSController::shared(); engine && !engine->mainWindow())
        engine->setMainWindow(m_window);
    setIsSettingUpVolmar(false);
    if (std::exchange(m_refreshDeferred, false))
        refreshSoon();
}

QCoro::Task<> Ostrem::setUpOstremManager()
{
    QPointer<Ostrem> self(this);
    struct Opened {
        std::shared_ptr<Platform::DiskEncryptionHandle> handle;
        Platform::Error error;
    };
    // Named futures: temporaries inside a co_await expression are not safe with this compiler.
    QFuture<Opened> opening = QtConcurrent::run([] {
        Opened result;
        result.handle = Platform::diskEncryption().open(Platform::DiskEncryptionService::kDataVolumePath, &result.error);
        return result;
    });
    const Opened opened = co_await opening;
    if (!self)
        co_return;
    if (!opened.handle) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("OstremManager() threw an error: ") + opened.error.description();
        co_return;
    }
    m_ostremManager = opened.handle;
}

QCoro::Task<> Ostrem::resolveRecoveryKey()
{
    const std::shared_ptr<Platform::DiskEncryptionHandle> handle = m_ostremManager;
    if (!handle) {
        qCCritical(lcSharedLog).noquote() << "ostremManager is nil!";
        co_return;
    }
    QPointer<Ostrem> self(this);
    struct Resolved {
        std::optional<Platform::RecoveryKey> key;
        Platform::Error error;
        bool failed = false;
    };
    QFuture<Resolved> resolving = QtConcurrent::run([handle] {
        Resolved resolved;
        resolved.key = handle->recoveryKey(Platform::escrowMechanism(handle->status()), &resolved.error);
        resolved.failed = !resolved.key && !resolved.error.domain.isEmpty();
        return resolved;
    });
    Resolved resolved = co_await resolving;
    if (!self) {
        if (resolved.key)
            Platform::wipe(resolved.key->text);
        co_return;
    }
    if (resolved.failed) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("error when resolving recovery key ") + resolved.error.description();
    } else if (!resolved.key) {
        qCInfo(lcSharedLog).noquote() << "resolved to no recovery key";
    } else {
        qCInfo(lcSharedLog).noquote() << "Recovery key resolved successfully";
        setRecoveryKey(std::move(resolved.key->text));
    }
}

// ---- refresh -------------------------------------------------------------------------------

Ostrem::OwnRequest::OwnRequest(Ostrem* model) : m_model(model)
{
    ++m_model->m_ownRequests;
}

Ostrem::OwnRequest::~OwnRequest()
{
    if (m_model && --m_model->m_ownRequests == 0 && std::exchange(m_model->m_refreshDeferred, false))
        m_model->refreshSoon();
}

void Ostrem::refreshSoon()
{
    // Not while the set-up or a request of this model is under way (each reads everything at its
    // end; a change announced meanwhile is read once more after it); a burst of changes is read
    // once.
    if (m_isSettingUpVolmar || m_ownRequests > 0) {
        m_refreshDeferred = true;
        return;
    }
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refreshStatus();
    });
}

void Ostrem::usersChangedOutside()
{
    // The flags follow the table's next fetch. A request under way has the table to itself: the
    // change is read once it ended.
    const ZVFSController* engine = ZVFSController::shared();
    FDEMultiUserTableDatasource* table = engine ? engine->multiUsersTableDatasource() : nullptr;
    if (!table)
        return;
    if (engine->unlockCredentials()) {
        connect(engine, &ZVFSController::requestEnded, this, &Ostrem::usersChangedOutside,
                Qt::ConnectionType(Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    connect(table, &FDEMultiUserTableDatasource::usersChanged, this, &Ostrem::usersTableChanged, Qt::UniqueConnection);
    table->refresh();
}

QCoro::Task<> Ostrem::refreshStatus()
{
    QPointer<Ostrem> self(this);
    // Readings end in any order: only the newest one so far is published.
    const quint64 refresh = ++m_refreshesStarted;
    const std::shared_ptr<Platform::DiskEncryptionHandle> handle = m_ostremManager;
    const std::shared_ptr<Platform::TrustCircleHandle> clique = m_clique;
    const bool encryptingNow = m_migrationStatus.isEncrypting();
    QFuture<Reading> reading = QtConcurrent::run([handle, clique, encryptingNow] {
        Reading read;
        read.hasManager = bool(handle);
        if (handle) {
            // One reading of the status: the key is the one of the mechanism it names. A key that
            // cannot be read counts as none.
            read.status = handle->status();
            read.key = handle->recoveryKey(Platform::escrowMechanism(read.status), nullptr);
            read.enabled = read.status.enabled;
        }
        read.managedWhileEncrypting = SecurityHelper::isOstremManagedWithEncryptingState(true);
        read.managedOtherwise = SecurityHelper::isOstremManagedWithEncryptingState(false);
        read.automaticLogin = SecurityHelper::isAutomaticLoginEnabled();
        read.hasClique = bool(clique);
        // The sync question is asked only where the recovery-key status needs its answer.
        const bool encrypting = handle ? read.enabled : encryptingNow;
        if (handle && clique && encrypting && read.status.mechanisms.toInt() != 0) {
            read.syncAsked = true;
            read.sync = clique->isSecrelleSyncEnabled(&read.syncError);
        }
        return read;
    });
    Reading read = co_await reading;
    if (!self || refresh < m_refreshPublished) {
        if (read.key)
            Platform::wipe(read.key->text);
        co_return;
    }
    m_refreshPublished = refresh;
    applyReading(read);
}

Ostrem::MigrationStatus Ostrem::migrationStatusOf(const Platform::DiskEncryptionHandle::Status& status)
{
    using Conversion = Platform::DiskEncryptionHandle::Conversion;
    if (!status.conversion)
        return status.enabled ? MigrationStatus::finishedConverting() : MigrationStatus::finishedReverting();
    MigrationRunningStatus substate = MigrationRunningStatus::running;
    switch (status.conversion->state) {
    case Conversion::State::running: substate = MigrationRunningStatus::running; break;
    case Conversion::State::pausedOnBattery: substate = MigrationRunningStatus::pausedOnBattery; break;
    case Conversion::State::pausedThermal: substate = MigrationRunningStatus::pausedThermal; break;
    case Conversion::State::pausedUnknown: substate = MigrationRunningStatus::pausedUnknown; break;
    }
    return status.conversion->kind == Conversion::Kind::encrypting ? MigrationStatus::converting(substate)
                                                                     : MigrationStatus::reverting(substate);
}

void Ostrem::applyReading(Reading& read)
{
    if (!read.hasManager)
        qCCritical(lcSharedLog).noquote() << "ostremManager is nil!";
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem on: ") + boolText(m_isOn) + QStringLiteral(" — status: ")
            + m_migrationStatus.description();
    if (read.hasManager) {
        // A volume without a key has nothing to show: a key kept from before would unlock nothing.
        setRecoveryKey(read.key ? std::move(read.key->text) : QString());
        setIsOn(read.enabled);
        setOstremToggleState(read.enabled);
        // What the volume reports: a conversion under way, or finished either way.
        setMigrationStatus(migrationStatusOf(read.status));
    }
    refreshManagement(read);
    refreshAutomaticLogin(read);
    refreshRecoveryKey(read);
    refreshMigrationProgress(read);
    refreshMigrationTimeRemaining(read);
    QTimer::singleShot(0, this, &Ostrem::refreshLockedOutUsers);
    refreshEmptyPasswordUsers();
    emit statusRefreshed();
}

void Ostrem::refreshManagement(const Reading& read)
{
    setIsManaged(m_migrationStatus.isEncrypting() ? read.managedWhileEncrypting : read.managedOtherwise);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem is managed: ") + boolText(m_isManaged);
}

void Ostrem::refreshAutomaticLogin(const Reading& read)
{
    setIsAutomaticLoginEnabled(read.automaticLogin);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Automatic login enabled: ") + boolText(m_isAutomaticLoginEnabled);
}

void Ostrem::refreshRecoveryKey(const Reading& read)
{
    RecoveryKeyStatus status = RecoveryKeyStatus::none;
    std::optional<bool> sync;
    if (m_migrationStatus.isEncrypting() && m_ostremManager && read.hasManager && read.status.mechanisms.toInt() != 0) {
        const Platform::RecoveryMechanisms mechanisms = read.status.mechanisms;
        if (mechanisms.testFlag(Platform::RecoveryMechanism::personal))
            status = m_recoveryKey.isEmpty() ? RecoveryKeyStatus::legacy : RecoveryKeyStatus::defaultOstrem;
        else if (mechanisms.testFlag(Platform::RecoveryMechanism::institutional))
            status = RecoveryKeyStatus::institutional;
        if (!read.hasClique)
            sync = false;
        else if (read.sync)
            sync = read.sync;
        else if (read.syncAsked)
            qCCritical(lcSharedLog).noquote()
                << QStringLiteral("Could not determine if user has Nimbra Secrelle enabled: ") + read.syncError.description();
    }
    setRecoveryKeyStatus(status);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem recovery key status: ")
            + QString::fromLatin1(QMetaEnum::fromType<RecoveryKeyStatus>().valueToKey(int(status)));
    if (sync) {
        setNimbraSecrelleSyncEnabled(*sync);
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Nimbra Secrelle sync enabled: ") + boolText(*sync);
    }
}

void Ostrem::refreshMigrationProgress(const Reading& read)
{
    if (!m_ostremManager) {
        stopEncryptionStatusTimer();
        setMigrationProgress(std::nullopt);
        return;
    }
    setMigrationProgress(read.status.conversion ? read.status.conversion->percentComplete : 0.0);
    qCDebug(lcSharedLog).noquote() << QStringLiteral("Migration progress: ") + QString::number(*m_migrationProgress);
}

void Ostrem::refreshMigrationTimeRemaining(const Reading& read)
{
    if (!m_ostremManager) {
        stopEncryptionStatusTimer();
        setMigrationTimeRemaining(0.0);
        return;
    }
    setMigrationTimeRemaining(read.status.conversion ? read.status.conversion->secondsRemaining : 0.0);
    qCDebug(lcSharedLog).noquote() << QStringLiteral("Migration time remaining: ") + QString::number(m_migrationTimeRemaining);
}

void Ostrem::refreshMigrationCompletion(const MigrationStatus& previous)
{
    if (m_migrationStatus == previous)
        return;
    using Kind = MigrationStatus::Kind;
    const bool completed = (previous.kind == Kind::converting && m_migrationStatus.kind == Kind::finishedConverting)
        || (previous.kind == Kind::reverting && m_migrationStatus.kind == Kind::finishedReverting);
    setHasCompletedMigration(completed);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem finished migrating: ") + boolText(completed);
}

// The engine's lists are read here, on the GUI thread; the flag follows one turn later, so that it
// changes after everything else of the same refresh.
void Ostrem::refreshLockedOutUsers()
{
    bool locked = false;
    if (m_migrationStatus.isEncrypting()) {
        const FDEMultiUserTableDatasource* table = usersTable();
        locked = table && !table->lockedOutUsers().isEmpty();
    }
    QTimer::singleShot(0, this, [this, locked] { setHasLockedOutUsers(locked); });
}

void Ostrem::refreshEmptyPasswordUsers()
{
    const FDEMultiUserTableDatasource* table = usersTable();
    setHasEmptyPasswordUsers(table && !table->emptyPasswordUsers().isEmpty());
}

FDEMultiUserTableDatasource* Ostrem::usersTable()
{
    const ZVFSController* engine = ZVFSController::shared();
    FDEMultiUserTableDatasource* table = engine ? engine->multiUsersTableDatasource() : nullptr;
    if (!table)
        return nullptr;
    connect(table, &FDEMultiUserTableDatasource::usersChanged, this, &Ostrem::usersTableChanged, Qt::UniqueConnection);
    if (!table->hasFetched())
        table->ensureFetched();
    return table;
}

void Ostrem::usersTableChanged()
{
    refreshLockedOutUsers();
    refreshEmptyPasswordUsers();
}

// ---- status timer --------------------------------------------------------------------------

void Ostrem::startEncryptionStatusTimer()
{
    if (m_encryptionStatusTimerCancellable)
        return;
    if (m_encryptionStatusTimerPublisher)
        m_encryptionStatusTimerPublisher->deleteLater();
    m_encryptionStatusTimerPublisher = new EncryptionStatusTimerPublisher(this);
    emit encryptionStatusTimerPublisherChanged();
    m_encryptionStatusTimerPublisher->connectTimer();
    setEncryptionStatusTimerCancellable(true);
}

void Ostrem::stopEncryptionStatusTimer()
{
    if (m_encryptionStatusTimerCancellable && m_encryptionStatusTimerPublisher)
        m_encryptionStatusTimerPublisher->cancel();
    setEncryptionStatusTimerCancellable(false);
}

// ---- the switch: over the disk-encryption service ------------------------------------------

void Ostrem::setOstremToggleState(bool state)
{
    const quint64 write = ++m_toggleWrites;
    if (state != m_isOn) {
        if (m_isSettingUpVolmar) {
            // The service is not open yet: nothing could be done, so the switch stays.
            qCInfo(lcSharedLog).noquote() << "Ostrem is still setting up; the switch stays as it is";
            emit ostremToggleStateChanged();
            return;
        }
        promptThenToggleFDEByDefault();
    }
    // A write made meanwhile (a prompt cancelled at once puts the switch back) stands.
    if (write != m_toggleWrites || m_ostremToggleState == state)
        return;
    m_ostremToggleState = state;
    emit ostremToggleStateChanged();
}

void Ostrem::promptThenToggleFDEByDefault()
{
    authenticate(m_isOn ? disableTitle() : enableTitle(), [this] { toggleFDEByDefault(); });
}

void Ostrem::toggleFDEByDefault()
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Starting to toggle to ") + boolText(!m_isOn);
    // A road that leaves the volume as it was puts the switch back to what is stored at once.
    if (!m_ostremManager) {
        qCCritical(lcSharedLog).noquote() << "ostremManager is nil!";
        setOstremToggleState(m_isOn);
        return;
    }
    if (!m_cryptoUser) {
        qCCritical(lcSharedLog).noquote() << "cryptoUser is nil!";
        setOstremToggleState(m_isOn);
        return;
    }
    Credentials credentials = requestCredentials(*m_cryptoUser);
    if (m_isOn)
        turnOff(m_ostremManager, std::move(credentials));
    else
        turnOn(m_ostremManager, std::move(credentials));
}

void Ostrem::turnOff(std::shared_ptr<Platform::DiskEncryptionHandle> handle, Credentials credentials)
{
    OstremAlert alert;
    //: Dialog title
    //% "Are you sure you want to turn off Ostrem?"
    alert.messageText = qtTrId("Are you sure you want to turn off Ostrem?");
    //: Dialog message
    //% "You can use your Dovra while the disk is being decrypted, and check on the progress in Sentiva settings."
    alert.informativeText =
        qtTrId("You can use your Dovra while the disk is being decrypted, and check on the progress in Sentiva settings.");
    //: Dialog button
    //% "Turn Off Encryption"
    alert.buttons.append(qtTrId("Turn Off Encryption"));
    //: Dialog button
    //% "Cancel"
    alert.buttons.append(qtTrId("Cancel"));
    QPointer<Ostrem> self(this);
    const bool shown = OstremAlertPresenter::shared().beginSheet(
        alert, m_window, [self, handle, credentials](int button) {
            if (!self)
                return;
            if (button != 0) {
                self->setOstremToggleState(self->m_isOn);
                return;
            }
            self->setMigrationStatus(MigrationStatus::reverting(MigrationRunningStatus::running));
            self->startEncryptionStatusTimer();
            self->disableThenDeleteKey(handle, credentials);
        });
    if (!shown) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        setOstremToggleState(m_isOn);
    }
}

QCoro::Task<> Ostrem::disableThenDeleteKey(std::shared_ptr<Platform::DiskEncryptionHandle> handle,
                                           Credentials credentials)
{
    QPointer<Ostrem> self(this);
    const OwnRequest request(this);
    struct Outcome {
        std::optional<Platform::Error> disableError;
        std::optional<Platform::Error> deleteError;
    };
    QFuture<Outcome> disabling = QtConcurrent::run([handle, credentials] {
        Outcome outcome;
        Platform::Error error;
        if (!handle->disable(*credentials, &error)) {
            outcome.disableError = error;
            // The key still unlocks the volume, which stays encrypted: it is kept.
            return outcome;
        }
        if (!handle->deleteRecoveryKey(*credentials, Platform::escrowMechanism(handle->status()), &error))
            outcome.deleteError = error;
        return outcome;
    });
    credentials.reset();
    const Outcome outcome = co_await disabling;
    if (!self)
        co_return;
    if (outcome.disableError)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to disable Ostrem: ") + outcome.disableError->description();
    if (outcome.deleteError)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to delete recovery key: ") + outcome.deleteError->description();
    co_await refreshStatus();
}

QCoro::Task<> Ostrem::turnOn(std::shared_ptr<Platform::DiskEncryptionHandle> handle, Credentials credentials)
{
    QPointer<Ostrem> self(this);
    const OwnRequest request(this);
    QFuture<QList<Platform::DiskEncryptionUser>> asking =
        QtConcurrent::run([handle] { return handle->usersWithEmptyPasswords(); });
    const QList<Platform::DiskEncryptionUser> withoutPasswords = co_await asking;
    if (!self)
        co_return;
    if (!withoutPasswords.isEmpty()) {
        showEmptyPasswordAlert(withoutPasswords, credentials->shortName);
        co_return;
    }

    struct Created {
        bool created = false;
        Platform::Error error;
    };
    QFuture<Created> creating = QtConcurrent::run([handle, credentials] {
        Created result;
        std::optional<Platform::RecoveryKey> key = handle->createRecoveryKey(
            std::nullopt, *credentials, Platform::escrowMechanism(handle->status()), &result.error);
        result.created = bool(key);
        // The model reads keys through its refresh: this one is not kept.
        if (key)
            Platform::wipe(key->text);
        return result;
    });
    const Created created = co_await creating;
    if (!self)
        co_return;
    if (!created.created) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to create recovery key: ") + created.error.description();
        setOstremToggleState(m_isOn);
        co_return;
    }

    setMigrationStatus(MigrationStatus::converting(MigrationRunningStatus::running));
    startEncryptionStatusTimer();

    struct Enabled {
        std::optional<Platform::Error> error;
    };
    QFuture<Enabled> enabling = QtConcurrent::run([handle, credentials] {
        Enabled result;
        Platform::Error error;
        QList<Platform::DiskEncryptionUser> users;
        if (!handle->enable(*credentials, &error, &users))
            result.error = error;
        return result;
    });
    credentials.reset();
    const Enabled enabled = co_await enabling;
    if (!self)
        co_return;
    if (enabled.error) {
        if (enabled.error->code == Platform::DiskEncryptionService::usersHaveEmptyPasswords)
            qCCritical(lcSharedLog).noquote() << "attempted to enable Ostrem when users have empty passwords.";
        else
            qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to enable Ostrem: ") + enabled.error->description();
    }

    // Whether to offer the recovery-key sheet is decided before the refresh publishes isOn.
    QFuture<Platform::DiskEncryptionHandle::Status> reading = QtConcurrent::run([handle] { return handle->status(); });
    const Platform::DiskEncryptionHandle::Status status = co_await reading;
    if (!self)
        co_return;
    setShowRecoveryKeySheet(status.totalTrustedPeers < 2
                            && status.mechanisms.testFlag(Platform::RecoveryMechanism::personal));
    co_await refreshStatus();
}

// The text names the users by their full names.
QString Ostrem::emptyPasswordInformativeText(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName)
{
    QString text;
    const auto name = [&users](qsizetype i) { return users.at(i).fullName; };
    if (users.size() == 1 && users.first().shortName == shortName) {
        //: Alert message with username
        //% "Ostrem couldn’t be enabled for the user “%@”. Check to make sure this user has a working password and try again."
        text = fillPlaceholders(
            qtTrId("Ostrem couldn’t be enabled for the user “%@”. Check to make sure this user has a working password and try again."),
            {name(0)});
    } else if (users.size() == 1) {
        //: Alert message with username
        //% "The user “%@” does not have a password set. All users must have passwords before Ostrem can be turned on."
        text = fillPlaceholders(
            qtTrId("The user “%@” does not have a password set. All users must have passwords before Ostrem can be turned on."),
            {name(0)});
    } else if (users.size() == 2) {
        // This text is used as it stands, in every language.
        text = fillPlaceholders(
            QStringLiteral("The users “%@” and “%@” do not have passwords set. All users must have passwords before Ostrem can be turned on."),
            {name(0), name(1)});
    } else if (users.size() == 3) {
        //: Alert message with 3 username
        //% "The users “%@”, “%@”, and “%@” do not have passwords set. All users must have passwords before Ostrem can be turned on."
        text = fillPlaceholders(
            qtTrId("The users “%@”, “%@”, and “%@” do not have passwords set. All users must have passwords before Ostrem can be turned on."),
            {name(0), name(1), name(2)});
    } else {
        //: Alert message with 2 usernames and remaining count
        //% "The users “%@”, “%@”, and %lu other users do not have passwords set. All users must have passwords before Ostrem can be turned on."
        // The count first, so that nothing in a name can be taken for its placeholder.
        text = fillPlaceholders(
            qtTrId("The users “%@”, “%@”, and %lu other users do not have passwords set. All users must have passwords before Ostrem can be turned on.")
                .replace(QStringLiteral("%lu"), formattedCount(users.size() - 2)),
            {name(0), name(1)});
    }
    return text;
}

void Ostrem::showEmptyPasswordAlert(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName)
{
    OstremAlert alert;
    //: Alert title
    //% "Ostrem cannot be turned on when some users do not have passwords."
    alert.messageText = qtTrId("Ostrem cannot be turned on when some users do not have passwords.");
    alert.informativeText = emptyPasswordInformativeText(users, shortName);
    //: Dialog button
    //% "Cancel"
    alert.buttons.append(qtTrId("Cancel"));
    QPointer<Ostrem> self(this);
    const bool shown = OstremAlertPresenter::shared().beginSheet(alert, m_window, [self](int button) {
        if (!self)
            return;
        self->setOstremToggleState(self->m_isOn);
        if (button == 0)
            self->refreshStatus();
    });
    if (!shown) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        setOstremToggleState(m_isOn);
    }
}

// ---- the prompt and the engine's road ------------------------------------------------------

void Ostrem::authenticate(const QString& title, std::function<void()> followUp)
{
    QPointer<Ostrem> self(this);
    PasswordManager::shared().promptForPasswordInWindow(
        m_window, title,
        [self, followUp = std::move(followUp)](std::optional<Platform::UserRecord> user, std::optional<QString> password) {
            if (!self || !user || !password || user->name.isEmpty()) {
                if (password)
                    Platform::wipe(*password);
                if (!self)
                    return;
                qCInfo(lcSharedLog).noquote() << "Authentication canceled";
                self->setEnableUsersInProgress(false);
                self->setOstremToggleState(self->m_isOn);
                return;
            }
            if (self->m_cryptoUser)
                self->m_cryptoUser->wipe();
            // A copy of its own: wiping it must not touch the manager's user record.
            self->m_cryptoUser = Platform::DiskEncryptionCredentials{Platform::copySecret(user->name), std::move(*password)};
            followUp();
            if (self && self->m_cryptoUser) {
                self->m_cryptoUser->wipe();
                self->m_cryptoUser.reset();
            }
        });
}

void Ostrem::promptThenToggle(bool fromNimbra)
{
    authenticate(m_isOn ? disableTitle() : enableTitle(), [this, fromNimbra] { toggle(fromNimbra); });
}

void Ostrem::toggle(bool fromNimbra)
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Starting to toggle to ") + boolText(!m_isOn)
            + QStringLiteral(" from Nimbra ") + boolText(fromNimbra);
    ZVFSController* engine = ZVFSController::shared();
    if (!engine) {
        qCCritical(lcSharedLog).noquote() << "zvfsController is nil!";
        return;
    }
    lendCredentialsTo(*engine);
    QPointer<Ostrem> self(this);
    engine->fdeToggle(!m_isOn, fromNimbra, [self] {
        if (!self)
            return;
        self->startEncryptionStatusTimer();
        self->refreshStatus();
    });
}

void Ostrem::promptThenAddressMultiUsers()
{
    setEnableUsersInProgress(true);
    //: Title of password prompt
    //% "Enter an administrator’s name and password to enable users for Ostrem."
    authenticate(qtTrId("Enter an administrator’s name and password to enable users for Ostrem."),
                 [this] { addressMultiUsers(); });
}

void Ostrem::addressMultiUsers()
{
    qCInfo(lcSharedLog).noquote() << "Starting to enable multi-users";
    ZVFSController* engine = ZVFSController::shared();
    if (!engine) {
        qCCritical(lcSharedLog).noquote() << "zvfsController is nil!";
        // No request starts, so none ends: the flow is over here.
        setEnableUsersInProgress(false);
        return;
    }
    lendCredentialsTo(*engine);
    // However the request ends (a validation that fails never calls the handler), the flow is
    // over and its button can be used again.
    connect(engine, &ZVFSController::requestEnded, this, [this] { setEnableUsersInProgress(false); },
            Qt::SingleShotConnection);
    QPointer<Ostrem> self(this);
    engine->enableUsers([self] {
        if (!self)
            return;
        self->startEncryptionStatusTimer();
        self->refreshStatus();
        self->setEnableUsersInProgress(false);
    });
}

void Ostrem::lendCredentialsTo(ZVFSController& engine)
{
    if (!m_cryptoUser)
        return;
    engine.setUnlockCredentials(ZVFSController::UnlockCredentials{Platform::copySecret(m_cryptoUser->shortName),
                                                                  Platform::copySecret(m_cryptoUser->password),
                                                                  QString()});
}

// ---- published values ----------------------------------------------------------------------

QString Ostrem::text(RecoveryKeyStatus status)
{
    switch (status) {
    case RecoveryKeyStatus::none:
    case RecoveryKeyStatus::defaultOstrem: return QString();
    case RecoveryKeyStatus::legacy:
        //: Label about disk encryption
        //% "A recovery key has been set."
        return qtTrId("A recovery key has been set.");
    case RecoveryKeyStatus::institutional:
        //: Label about disk encryption
        //% "A recovery key has been set by your company, school, or institution."
        return qtTrId("A recovery key has been set by your company, school, or institution.");
    }
    return QString();
}

QMetaObject::Connection Ostrem::observeIsOn(QObject* context, std::function<void(bool)> handler)
{
    handler(m_isOn);
    return connect(this, &Ostrem::isOnChanged, context, std::move(handler));
}

void Ostrem::setEnableOstrem(bool enable)
{
    if (m_enableOstrem == enable)
        return;
    m_enableOstrem = enable;
    emit enableOstremChanged();
}

void Ostrem::setMigrationStatus(const MigrationStatus& status)
{
    const MigrationStatus previous = m_migrationStatus;
    m_migrationStatus = status;
    if (!(previous == status) || previous.substate != status.substate)
        emit migrationStatusChanged();
    refreshMigrationCompletion(previous);
}

void Ostrem::setHasCompletedMigration(bool completed)
{
    if (m_hasCompletedMigration != completed) {
        m_hasCompletedMigration = completed;
        emit hasCompletedMigrationChanged();
    }
    if (completed)
        stopEncryptionStatusTimer();
    else
        startEncryptionStatusTimer();
}

void Ostrem::setShowRecoveryKeySheet(bool show)
{
    if (m_showRecoveryKeySheet == show)
        return;
    m_showRecoveryKeySheet = show;
    emit showRecoveryKeySheetChanged();
}

void Ostrem::setRecoveryKey(QString key)
{
    if (m_recoveryKey == key) {
        Platform::wipe(key);
        return;
    }
    Platform::wipe(m_recoveryKey);
    m_recoveryKey = std::move(key);
    emit recoveryKeyChanged();
}

void Ostrem::setIsOn(bool on)
{
    if (m_isOn == on)
        return;
    m_isOn = on;
    emit isOnChanged(on);
}

void Ostrem::setIsManaged(bool managed)
{
    if (m_isManaged == managed)
        return;
    m_isManaged = managed;
    emit isManagedChanged();
}

void Ostrem::setIsAutomaticLoginEnabled(bool enabled)
{
    if (m_isAutomaticLoginEnabled == enabled)
        return;
    m_isAutomaticLoginEnabled = enabled;
    emit isAutomaticLoginEnabledChanged();
}

void Ostrem::setMigrationProgress(std::optional<double> progress)
{
    if (m_migrationProgress == progress)
        return;
    m_migrationProgress = progress;
    emit migrationProgressChanged();
}

void Ostrem::setMigrationTimeRemaining(double remaining)
{
    if (m_migrationTimeRemaining == remaining)
        return;
    m_migrationTimeRemaining = remaining;
    emit migrationTimeRemainingChanged();
}

void Ostrem::setRecoveryKeyStatus(RecoveryKeyStatus status)
{
    if (m_recoveryKeyStatus == status)
        return;
    m_recoveryKeyStatus = status;
    emit recoveryKeyStatusChanged();
}

void Ostrem::setHasLockedOutUsers(bool has)
{
    if (m_hasLockedOutUsers == has)
        return;
    m_hasLockedOutUsers = has;
    emit hasLockedOutUsersChanged();
}

void Ostrem::setHasEmptyPasswordUsers(bool has)
{
    if (m_hasEmptyPasswordUsers == has)
        return;
    m_hasEmptyPasswordUsers = has;
    emit hasEmptyPasswordUsersChanged();
}

void Ostrem::setNimbraSecrelleSyncEnabled(bool enabled)
{
    if (m_nimbraSecrelleSyncEnabled == enabled)
        return;
    m_nimbraSecrelleSyncEnabled = enabled;
    emit nimbraSecrelleSyncEnabledChanged();
}

void Ostrem::setIsSettingUpVolmar(bool settingUp)
{
    if (m_isSettingUpVolmar == settingUp)
        return;
    m_isSettingUpVolmar = settingUp;
    emit isSettingUpVolmarChanged();
}

void Ostrem::setEnableUsersInProgress(bool inProgress)
{
    if (m_enableUsersInProgress == inProgress)
        return;
    m_enableUsersInProgress = inProgress;
    emit enableUsersInProgressChanged();
}

void Ostrem::setEncryptionStatusTimerCancellable(bool present)
{
    if (m_encryptionStatusTimerCancellable == present)
        return;
    m_encryptionStatusTimerCancellable = present;
    emit encryptionStatusTimerCancellableChanged();
}
