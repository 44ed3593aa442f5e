/*
 * Collects the volume's state on a worker thread and writes it into the Ostrem model on the GUI
 * thread. refreshSoon() folds announcements into one queued call of refreshStatus(), which fills a
 * Reading, drops it if it is out of date and otherwise hands it to applyReading(). Refreshes are
 * numbered as they start, and a reading numbered below the published mark is out of date. While
 * the set-up or the switch's request changes the volume, refreshSoon() just sets a flag, and
 * readDeferredChanges() has to be called afterwards for the change to be read.
 */
#include "OstremStatusReader.h"

#include "Ostrem.h"
#include "OstremAdministratorPrompt.h"
#include "OstremEngineRoad.h"
#include "OstremSwitchRoad.h"

#include "Security/Bridge/SecurityHelper.h"
#include "Support/Logging.h"

#include "Platform/Secret.h"
#include "Platform/TrustCircle.h"

#include <QMetaEnum>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

// What one refresh read of the platform, off the GUI thread.
struct OstremStatusReader::Reading {
    bool hasManager = false;
    std::optional<Platform::RecoveryKey> key;
    bool enabled = false;
    Platform::DiskEncryptionHandle::Status status;
    // Both answers are fetched on the worker, because which one applies depends on the migration
    // status that applyReading() sets later.
    bool managedWhileEncrypting = false;
    bool managedOtherwise = false;
    bool automaticLogin = false;
    bool hasClique = false;
    // Tells a question that failed from one that was not put, so that just the failure is logged.
    bool syncAsked = false;
    std::optional<bool> sync;
    Platform::Error syncError;
};

// Moves the published mark past the readings already started. With 5 started the mark becomes 6:
// readings 4 and 5 fall below it and are dropped, while the next refresh gets number 6 and is
// published. If a reading was under way its result is lost, so a later read is noted.
void OstremStatusReader::ownChangeBegan()
{
    if (m_readingsUnderWay > 0)
        m_refreshDeferred = true;
    m_refreshPublished = m_refreshesStarted + 1;
}

void OstremStatusReader::refreshSoon()
{
    // Not while the set-up or a request of this model is under way (each reads everything at its
    // end; a change announced meanwhile is read once more after it); a burst of changes is read
    // once.
    if (m_model.isSettingUpVolmar() || m_model.m_switchRoad->changing()) {
        m_refreshDeferred = true;
        return;
    }
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // The model is the timer's context object, so the call is dropped if the model is destroyed
    // first. The flag is cleared before the read starts, so that a change announced during the
    // read queues another one.
    QTimer::singleShot(0, &m_model, [this] {
        m_refreshQueued = false;
        refreshStatus();
    });
}

void OstremStatusReader::readDeferredChanges()
{
    // Cleared before the call, because refreshSoon() sets the flag again if reading still has to
    // wait.
    if (std::exchange(m_refreshDeferred, false))
        refreshSoon();
}

// Copies what the worker needs on the GUI thread, awaits the worker without blocking, then
// publishes. The handles are shared pointers captured by value, so they stay valid for the worker
// if the model is destroyed meanwhile; self tells whether members may still be touched after the
// wait.
QCoro::Task<> OstremStatusReader::refreshStatus()
{
    QPointer<Ostrem> self(&m_model);
    // Readings end in any order: only the newest one so far is published.
    const quint64 refresh = ++m_refreshesStarted;
    const std::shared_ptr<Platform::DiskEncryptionHandle> handle = m_model.m_ostremManager;
    const std::shared_ptr<Platform::TrustCircleHandle> clique = m_model.m_clique;
    const bool encryptingNow = m_model.m_migrationStatus.isEncrypting();
    ++m_readingsUnderWay;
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
    if (self)
        --m_readingsUnderWay;
    // With readings 4 and 5 under way and 5 finishing first, the mark is 5 and reading 4 is
    // dropped. Its key does not reach the model, so it is wiped here.
    if (!self || refresh < m_refreshPublished) {
        if (read.key)
            Platform::wipe(read.key->text);
        co_return;
    }
    m_refreshPublished = refresh;
    applyReading(read);
}

OstremMigrationStatus OstremStatusReader::migrationStatusOf(const Platform::DiskEncryptionHandle::Status& status)
{
    using Conversion = Platform::DiskEncryptionHandle::Conversion;
    if (!status.conversion)
        return status.enabled ? OstremMigrationStatus::finishedConverting() : OstremMigrationStatus::finishedReverting();
    OstremMigrationStatus::RunningStatus substate = OstremMigrationStatus::RunningStatus::running;
    switch (status.conversion->state) {
    case Conversion::State::running: substate = OstremMigrationStatus::RunningStatus::running; break;
    case Conversion::State::pausedOnBattery: substate = OstremMigrationStatus::RunningStatus::pausedOnBattery; break;
    case Conversion::State::pausedThermal: substate = OstremMigrationStatus::RunningStatus::pausedThermal; break;
    case Conversion::State::pausedUnknown: substate = OstremMigrationStatus::RunningStatus::pausedUnknown; break;
    }
    return status.conversion->kind == Conversion::Kind::encrypting ? OstremMigrationStatus::converting(substate)
                                                                     : OstremMigrationStatus::reverting(substate);
}

// The order matters, as later steps read what earlier ones stored: refreshManagement() and
// refreshRecoveryKey() look at the new migration status, and refreshRecoveryKey() also at the new
// key. Without a manager the key, the on state and the migration status keep their earlier values,
// yet the other steps run and statusRefreshed() is emitted.
void OstremStatusReader::applyReading(Reading& read)
{
    if (!read.hasManager)
        qCCritical(lcSharedLog).noquote() << "ostremManager is nil!";
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem on: ") + Ostrem::boolText(m_model.m_isOn) + QStringLiteral(" — status: ")
            + m_model.m_migrationStatus.description();
    if (read.hasManager) {
        // A volume without a key has nothing to show: a key kept from before would unlock nothing.
        m_model.setRecoveryKey(read.key ? std::move(read.key->text) : QString());
        m_model.setIsOn(read.enabled);
        // While the switch's request is under way (its prompt, its question or alert, its change
        // of the volume), the switch keeps the user's value; it takes the stored one at the end.
        if (!m_model.m_switchRoad->underWay())
            m_model.setOstremToggleState(read.enabled);
        // What the volume reports: a conversion under way, or finished either way.
        m_model.setMigrationStatus(migrationStatusOf(read.status));
    }
    refreshManagement(read);
    refreshAutomaticLogin(read);
    refreshRecoveryKey(read);
    refreshMigrationProgress(read);
    refreshMigrationTimeRemaining(read);
    m_model.m_engineRoad->refreshUserFlags();
    emit m_model.statusRefreshed();
}

void OstremStatusReader::refreshManagement(const Reading& read)
{
    m_model.setIsManaged(m_model.m_migrationStatus.isEncrypting() ? read.managedWhileEncrypting : read.managedOtherwise);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem is managed: ") + Ostrem::boolText(m_model.m_isManaged);
}

void OstremStatusReader::refreshAutomaticLogin(const Reading& read)
{
    m_model.setIsAutomaticLoginEnabled(read.automaticLogin);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Automatic login enabled: ") + Ostrem::boolText(m_model.m_isAutomaticLoginEnabled);
}

// A personal mechanism wins over an institutional one. Personal gives defaultOstrem if the model
// holds a key text and legacy if that text is empty; institutional alone gives institutional. When
// not encrypting, or with no mechanism, the status is none.
void OstremStatusReader::refreshRecoveryKey(const Reading& read)
{
    Ostrem::RecoveryKeyStatus status = Ostrem::RecoveryKeyStatus::none;
    std::optional<bool> sync;
    if (m_model.m_migrationStatus.isEncrypting() && m_model.m_ostremManager && read.hasManager && read.status.mechanisms.toInt() != 0) {
        const Platform::RecoveryMechanisms mechanisms = read.status.mechanisms;
        if (mechanisms.testFlag(Platform::RecoveryMechanism::personal))
            status = m_model.m_recoveryKey.isEmpty() ? Ostrem::RecoveryKeyStatus::legacy : Ostrem::RecoveryKeyStatus::defaultOstrem;
        else if (mechanisms.testFlag(Platform::RecoveryMechanism::institutional))
            status = Ostrem::RecoveryKeyStatus::institutional;
        // Without a clique the answer is a definite false. After a failed question sync stays
        // empty, so the model keeps its earlier value instead of being told that sync is off.
        if (!read.hasClique)
            sync = false;
        else if (read.sync)
            sync = read.sync;
        else if (read.syncAsked)
            qCCritical(lcSharedLog).noquote()
                << QStringLiteral("Could not determine if user has Nimbra Secrelle enabled: ") + read.syncError.description();
    }
    m_model.setRecoveryKeyStatus(status);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Ostrem recovery key status: ")
            + QString::fromLatin1(QMetaEnum::fromType<Ostrem::RecoveryKeyStatus>().valueToKey(int(status)));
    if (sync) {
        m_model.setNimbraSecrelleSyncEnabled(*sync);
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Nimbra Secrelle sync enabled: ") + Ostrem::boolText(*sync);
    }
}

// A missing manager gives an empty progress and stops the timer. That stays distinct from 0.0, the
// progress of a volume with no conversion running.
void OstremStatusReader::refreshMigrationProgress(const Reading& read)
{
    if (!m_model.m_ostremManager) {
        m_model.stopEncryptionStatusTimer();
        m_model.setMigrationProgress(std::nullopt);
        return;
    }
    m_model.setMigrationProgress(read.status.conversion ? read.status.conversion->percentComplete : 0.0);
    qCDebug(lcSharedLog).noquote() << QStringLiteral("Migration progress: ") + QString::number(*m_model.m_migrationProgress);
}

// Unlike the progress, the time has no empty value: 0.0 stands both for a missing manager and for
// no conversion.
void OstremStatusReader::refreshMigrationTimeRemaining(const Reading& read)
{
    if (!m_model.m_ostremManager) {
        m_model.stopEncryptionStatusTimer();
        m_model.setMigrationTimeRemaining(0.0);
        return;
    }
    m_model.setMigrationTimeRemaining(read.status.conversion ? read.status.conversion->secondsRemaining : 0.0);
    qCDebug(lcSharedLog).noquote() << QStringLiteral("Migration time remaining: ") + QString::number(m_model.m_migrationTimeRemaining);
}

