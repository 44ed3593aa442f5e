/*
 * Holds the published state of the data volume's encryption and hands the longer work to its
 * helper objects. Construction schedules setUp(), which makes the trust circle handle, opens the
 * disk-encryption service, resolves the recovery key and reads the status, in that order. State is
 * published through setters that store the value before they emit. A conversion status that
 * changes runs on into the completion flag, which in turn starts or stops the status timer.
 * Coroutines that wait here check afterwards that the model still exists before they touch a
 * member.
 */
#include "Ostrem.h"

#include "OstremAdministratorPrompt.h"
#include "OstremEngineRoad.h"
#include "OstremStatusReader.h"
#include "OstremSwitchRoad.h"

#include "Authentication/PasswordManager.h"
#include "DiskEncryption/EngineWindows.h"
#include "DiskEncryption/OstremTexts.h"
#include "DiskEncryption/SentivaPrefInterface.h"
#include "Support/Logging.h"
#include "Support/PaneSelection.h"
#include "Support/PendingLoads.h"

#include "Platform/DirectoryService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/Secret.h"
#include "Platform/TrustCircle.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>

namespace {

// How long the set-up waits before it asks the platform, so that the pane shows first.
constexpr std::chrono::milliseconds kSetUpDelay{500};

} // namespace

Ostrem& Ostrem::shared()
{
    // Made on the first call and never deleted, so its destructor does not run at exit, when
    // objects it relies on may already be gone.
    static Ostrem* instance = new Ostrem;
    return *instance;
}

// The helpers receive a reference to a model that is still being built. The publisher made here is
// not connected; the first startEncryptionStatusTimer() replaces it with a new one.
Ostrem::Ostrem(QObject* parent)
    : QObject(parent),
      m_encryptionStatusTimerPublisher(new EncryptionStatusTimerPublisher(this)),
      m_prompt(std::make_unique<OstremAdministratorPrompt>(*this)),
      m_reader(std::make_unique<OstremStatusReader>(*this)),
      m_switchRoad(std::make_unique<OstremSwitchRoad>(*this)),
      m_engineRoad(std::make_unique<OstremEngineRoad>(*this))
{
    // The delay runs on a timer this object owns: were it destroyed first, nothing is left waiting.
    PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("disk encryption status"));
    // The token is captured by value, so the load counts as pending during the delay too, and
    // setUp() then holds it until it ends.
    QTimer::singleShot(kSetUpDelay, this, [this, loading] { setUp(loading); });
    // The volume and its users change from outside too: the model follows them as they change.
    // The registrations end with this object.
    Platform::systemCenter().addObserver(Platform::DiskEncryptionService::kVolumeChangedNotification, this,
                                         [this](const QString&, const QVariantMap&) { m_reader->refreshSoon(); });
    Platform::systemCenter().addObserver(Platform::DirectoryService::kUsersChangedNotification, this,
                                         [this](const QString&, const QVariantMap&) {
                                             m_engineRoad->usersChangedOutside();
                                         });
    // The host left the pane or revealed a place in it: the engine's password sheets go at once.
    connect(&PaneSelection::shared(), &PaneSelection::promptsWithdrawn, this,
            [] { EngineWindows::shared().withdrawPrompts(); });
}

Ostrem::~Ostrem()
{
    Platform::wipe(m_recoveryKey);
}

// ---- set-up --------------------------------------------------------------------------------

QCoro::Task<> Ostrem::setUp([[maybe_unused]] PendingLoads::Token loading)
{
    // The model may be destroyed during any of the waits below. This pointer turns null then, and
    // the coroutine ends without using a member.
    QPointer<Ostrem> self(this);
    // The interface file makes the engine, which becomes the shared one and goes with this model.
    SentivaPrefInterface::load(this);
    // Made off the GUI thread, stored on it.
    const std::shared_ptr<Platform::TrustCircle> circle = Platform::services().trustCircle;
    // The worker captures the service pointer and not this, so it never reaches into the model.
    // Without a trust circle service the result is null and the set-up goes on.
    QFuture<std::shared_ptr<Platform::TrustCircleHandle>> making =
        QtConcurrent::run([circle] { return circle ? circle->create() : nullptr; });
    std::shared_ptr<Platform::TrustCircleHandle> clique = co_await making;
    if (!self)
        co_return;
    m_clique = std::move(clique);
    // This must come before the recovery key is resolved, which needs the handle stored here. A
    // failed opening does not end the set-up: the key step logs the null handle and returns, the
    // status is still read, and the set-up flag is still cleared.
    co_await setUpOstremManager();
    if (!self)
        co_return;
    co_await resolveRecoveryKey();
    if (!self)
        co_return;
    co_await refreshStatus();
    if (!self)
        co_return;
    OstremEngineRoad::offerWindow(m_window);
    // From here on a write of the switch can lead to a prompt; until now setOstremToggleState()
    // turned such writes away.
    setIsSettingUpVolmar(false);
    m_reader->readDeferredChanges();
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
    // The handle stays null after a failure, and the error is only logged.
    if (!opened.handle) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("OstremManager() threw an error: ") + opened.error.description();
        co_return;
    }
    m_ostremManager = opened.handle;
}

QCoro::Task<> Ostrem::resolveRecoveryKey()
{
    // This copy shares ownership, so the handle outlives the worker's calls even if the model is
    // destroyed meanwhile.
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
        // No key can mean two things: with an error domain set the reading failed, and with an
        // empty one there is simply no key to report.
        resolved.failed = !resolved.key && !resolved.error.domain.isEmpty();
        return resolved;
    });
    Resolved resolved = co_await resolving;
    // There is no model left to take the key, so its text is wiped here instead of just being
    // dropped.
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

QCoro::Task<> Ostrem::refreshStatus()
{
    return m_reader->refreshStatus();
}

void Ostrem::refreshOnTick()
{
    m_reader->refreshSoon();
}

void Ostrem::pageWent()
{
    // The count moves before the sheets are ended, so anything their Cancel runs already sees the
    // new value.
    ++m_pageDepartures;
    setShowRecoveryKeySheet(false);
    // The windows the page put up go with it, answered as their Cancel: the administrator
    // prompt, and the alerts and the engine's sheets.
    PasswordManager::shared().endSheet();
    EngineWindows::shared().pageWent();
}

void Ostrem::refreshMigrationCompletion(const MigrationStatus& previous)
{
    // An equal status leaves both the completion flag and the timer alone, so a completed
    // conversion stays completed when the same finished status is read again.
    if (m_migrationStatus == previous)
        return;
    using Kind = MigrationStatus::Kind;
    // Only a direct step from a conversion to its own end counts: converting to finishedConverting
    // gives true, converting to finishedReverting gives false. A volume found already encrypted
    // steps from the initial finishedReverting to finishedConverting, which also gives false, so
    // no finished text appears for it.
    const bool completed = (previous.kind == Kind::converting && m_migrationStatus.kind == Kind::finishedConverting)
        || (previous.kind == Kind::reverting && m_migrationStatus.kind == Kind::finishedReverting);
    setHasCompletedMigration(completed);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem finished migrating: ") + boolText(completed);
}

// ---- status timer --------------------------------------------------------------------------

void Ostrem::startEncryptionStatusTimer()
{
    if (m_encryptionStatusTimerCancellable)
        return;
    // The old publisher is deleted later and not at once, as this call may come from inside one of
    // its own signals.
    if (m_encryptionStatusTimerPublisher)
        m_encryptionStatusTimerPublisher->deleteLater();
    m_encryptionStatusTimerPublisher = new EncryptionStatusTimerPublisher(this);
    // Announced before the timer is connected, so that listeners can attach to the new publisher
    // ahead of its first tick.
    emit encryptionStatusTimerPublisherChanged();
    m_encryptionStatusTimerPublisher->connectTimer();
    setEncryptionStatusTimerCancellable(true);
}

void Ostrem::stopEncryptionStatusTimer()
{
    // The cancelled publisher stays in place, disconnected, until the next start replaces it.
    if (m_encryptionStatusTimerCancellable && m_encryptionStatusTimerPublisher)
        m_encryptionStatusTimerPublisher->cancel();
    setEncryptionStatusTimerCancellable(false);
}

// ---- the switch and the engine's road ------------------------------------------------------

void Ostrem::setOstremToggleState(bool state)
{
    // Takes a number for this write, to be compared once the prompt call returns. Say the volume
    // is off and true is written as number 1: a prompt cancelled at once writes false as number 2,
    // which matches isOn and does not prompt. Back in the first write, 1 no longer equals 2, so
    // true is not stored.
    const quint64 write = ++m_toggleWrites;
    if (state != m_isOn) {
        if (m_isSettingUpVolmar) {
            // The service is not open yet: nothing could be done, so the switch stays.
            qCInfo(lcSharedLog).noquote() << "Ostrem is still setting up; the switch stays as it is";
            // Emitted although the value is unchanged, so that a control which has already moved
            // reads the property again and goes back.
            emit ostremToggleStateChanged();
            return;
        }
        m_switchRoad->promptThenToggleFDEByDefault(state);
    }
    // A write made meanwhile (a prompt cancelled at once puts the switch back) stands.
    if (write != m_toggleWrites || m_ostremToggleState == state)
        return;
    m_ostremToggleState = state;
    emit ostremToggleStateChanged();
}

void Ostrem::promptThenToggle(bool fromNimbra)
{
    m_engineRoad->promptThenToggle(fromNimbra);
}

void Ostrem::promptThenAddressMultiUsers()
{
    m_engineRoad->promptThenAddressMultiUsers();
}

void Ostrem::logAlreadyThere() const
{
    qCInfo(lcSharedLog).noquote() << (m_isOn ? "Ostrem is already on." : "Ostrem is already off.");
}

QString Ostrem::boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- published values ----------------------------------------------------------------------

QString Ostrem::text(RecoveryKeyStatus status)
{
    switch (status) {
    case RecoveryKeyStatus::none:
    case RecoveryKeyStatus::defaultOstrem: return QString();
    case RecoveryKeyStatus::legacy: return OstremTexts::legacyRecoveryKeyLabel();
    case RecoveryKeyStatus::institutional: return OstremTexts::institutionalRecoveryKeyLabel();
    }
    return QString();
}

QMetaObject::Connection Ostrem::observeIsOn(QObject* context, std::function<void(bool)> handler)
{
    // Called before connecting, so the handler must not be empty: calling an empty std::function
    // throws.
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
    // The substate is compared on its own, so that a pause or a resume is announced whether or not
    // the equality covers it.
    if (!(previous == status) || previous.substate != status.substate)
        emit migrationStatusChanged();
    // Runs after the signal, so listeners to the status change still see the earlier completion
    // flag; a change of that flag has its own signal.
    refreshMigrationCompletion(previous);
}

void Ostrem::setHasCompletedMigration(bool completed)
{
    if (m_hasCompletedMigration != completed) {
        m_hasCompletedMigration = completed;
        emit hasCompletedMigrationChanged();
    }
    // Outside the check above on purpose of effect: writing false again still makes sure that the
    // timer runs. Repeated starts and stops do nothing, so this costs nothing.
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
    // The parameter is this method's own string, so a key equal to the stored one is wiped before
    // returning.
    if (m_recoveryKey == key) {
        Platform::wipe(key);
        return;
    }
    // The old key is wiped before the assignment, which by itself would only release its text.
    Platform::wipe(m_recoveryKey);
    m_recoveryKey = std::move(key);
    emit recoveryKeyChanged();
}

// Leaves ostremToggleState alone: the switch's value is kept apart from what the volume reports.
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
    // None and 0.0 are different values here, so a step from one to the other is announced.
    if (m_migrationProgress == progress)
        return;
    m_migrationProgress = progress;
    emit migrationProgressChanged();
}

void Ostrem::setMigrationTimeRemaining(double remaining)
{
    // The comparison is exact, so even a tiny difference in the estimate is announced.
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
    // This one signal also serves recoveryKeyStatusText, which is derived from the status.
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

// startEncryptionStatusTimer() takes this flag as its sign that the timer runs, so it has to
// change together with the publisher's connection.
void Ostrem::setEncryptionStatusTimerCancellable(bool present)
{
    if (m_encryptionStatusTimerCancellable == present)
        return;
    m_encryptionStatusTimerCancellable = present;
    emit encryptionStatusTimerCancellableChanged();
}
