#pragma once

#include "EncryptionStatusTimerPublisher.h"
#include "OstremMigrationStatus.h"
#include "OstremStatusReader.h"

#include "Platform/DiskEncryptionService.h"
#include "Support/PendingLoads.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OstremAdministratorPrompt;
class OstremEngineRoad;
class OstremSwitchRoad;

namespace Platform {
class TrustCircleHandle;
}

// The pane's model of the data volume's full-disk encryption, one for the pane (shared()). It
// opens the platform's disk-encryption service for the data volume when it is made, publishes
// the volume's encryption, conversion and recovery-key state (read again whenever the volume or
// its users change, and on each tick the page hears), and turns encryption on and off:
// over the disk-encryption service (the switch, ostremToggleState) or over the pane's engine
// (promptThenToggle). Both ask for an administrator first, through PasswordManager.
//
// This object holds what QML sees (the properties, the status timer, the set-up); the reads live in
// OstremStatusReader, the switch's road in OstremSwitchRoad, the engine's in OstremEngineRoad and
// the shared prompt in OstremAdministratorPrompt.
//
// GUI thread only. Platform calls run off it; their answers are published on it.
class Ostrem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ostremToggleState READ ostremToggleState WRITE setOstremToggleState NOTIFY ostremToggleStateChanged)
    Q_PROPERTY(bool enableOstrem READ enableOstrem WRITE setEnableOstrem NOTIFY enableOstremChanged)
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(bool isManaged READ isManaged NOTIFY isManagedChanged)
    Q_PROPERTY(bool isAutomaticLoginEnabled READ isAutomaticLoginEnabled NOTIFY isAutomaticLoginEnabledChanged)
    Q_PROPERTY(OstremMigrationStatus migrationStatus READ migrationStatus NOTIFY migrationStatusChanged)
    Q_PROPERTY(EncryptionStatusTimerPublisher* encryptionStatusTimerPublisher READ encryptionStatusTimerPublisher
                   NOTIFY encryptionStatusTimerPublisherChanged)
    // Present (true) while the timer publisher is connected.
    Q_PROPERTY(bool encryptionStatusTimerCancellable READ encryptionStatusTimerCancellable
                   NOTIFY encryptionStatusTimerCancellableChanged)
    // None (an invalid value) or 0.0.
    Q_PROPERTY(QVariant migrationProgress READ migrationProgressValue NOTIFY migrationProgressChanged)
    Q_PROPERTY(double migrationTimeRemaining READ migrationTimeRemaining NOTIFY migrationTimeRemainingChanged)
    Q_PROPERTY(bool hasCompletedMigration READ hasCompletedMigration WRITE setHasCompletedMigration
                   NOTIFY hasCompletedMigrationChanged)
    Q_PROPERTY(RecoveryKeyStatus recoveryKeyStatus READ recoveryKeyStatus NOTIFY recoveryKeyStatusChanged)
    Q_PROPERTY(QString recoveryKeyStatusText READ recoveryKeyStatusText NOTIFY recoveryKeyStatusChanged)
    Q_PROPERTY(bool hasLockedOutUsers READ hasLockedOutUsers NOTIFY hasLockedOutUsersChanged)
    Q_PROPERTY(bool hasEmptyPasswordUsers READ hasEmptyPasswordUsers NOTIFY hasEmptyPasswordUsersChanged)
    Q_PROPERTY(QString recoveryKey READ recoveryKey NOTIFY recoveryKeyChanged)
    Q_PROPERTY(bool showRecoveryKeySheet READ showRecoveryKeySheet WRITE setShowRecoveryKeySheet
                   NOTIFY showRecoveryKeySheetChanged)
    Q_PROPERTY(bool nimbraSecrelleSyncEnabled READ nimbraSecrelleSyncEnabled NOTIFY nimbraSecrelleSyncEnabledChanged)
    Q_PROPERTY(bool isSettingUpVolmar READ isSettingUpVolmar NOTIFY isSettingUpVolmarChanged)
    Q_PROPERTY(bool enableUsersInProgress READ enableUsersInProgress NOTIFY enableUsersInProgressChanged)

public:
    enum class RecoveryKeyStatus { none, defaultOstrem, legacy, institutional };
    Q_ENUM(RecoveryKeyStatus)
    using MigrationRunningStatus = OstremMigrationStatus::RunningStatus;
    using MigrationStatus = OstremMigrationStatus;

    static Ostrem& shared();
    // A model of its own, set up at once (the pane uses shared()).
    explicit Ostrem(QObject* parent = nullptr);
    ~Ostrem() override;

    // The switch. Writing a value other than isOn asks for an administrator and turns encryption
    // on or off over the disk-encryption service; writing isOn never prompts.
    bool ostremToggleState() const { return m_ostremToggleState; }
    void setOstremToggleState(bool state);

    // A request to start turning encryption on; the section resets it once it acted on it.
    bool enableOstrem() const { return m_enableOstrem; }
    void setEnableOstrem(bool enable);

    // The data volume's encryption is on, as the service last said (false until it answered).
    bool isOn() const { return m_isOn; }
    // Calls the handler with isOn now, then with every change, on the GUI thread, until the
    // context is destroyed or the connection is broken.
    QMetaObject::Connection observeIsOn(QObject* context, std::function<void(bool)> handler);

    bool isManaged() const { return m_isManaged; }
    bool isAutomaticLoginEnabled() const { return m_isAutomaticLoginEnabled; }
    const MigrationStatus& migrationStatus() const { return m_migrationStatus; }
    // Every write decides whether it completed a conversion, and starts or stops the timer.
    void setMigrationStatus(const MigrationStatus& status);
    EncryptionStatusTimerPublisher* encryptionStatusTimerPublisher() const { return m_encryptionStatusTimerPublisher; }
    bool encryptionStatusTimerCancellable() const { return m_encryptionStatusTimerCancellable; }
    std::optional<double> migrationProgress() const { return m_migrationProgress; }
    QVariant migrationProgressValue() const { return m_migrationProgress ? QVariant(*m_migrationProgress) : QVariant(); }
    double migrationTimeRemaining() const { return m_migrationTimeRemaining; }
    // Writing it stops the status timer when true and starts it when false.
    bool hasCompletedMigration() const { return m_hasCompletedMigration; }
    void setHasCompletedMigration(bool completed);
    RecoveryKeyStatus recoveryKeyStatus() const { return m_recoveryKeyStatus; }
    // The label of a recovery-key status; empty for none and defaultOstrem.
    static QString text(RecoveryKeyStatus status);
    QString recoveryKeyStatusText() const { return text(m_recoveryKeyStatus); }
    bool hasLockedOutUsers() const { return m_hasLockedOutUsers; }
    bool hasEmptyPasswordUsers() const { return m_hasEmptyPasswordUsers; }
    // The current recovery key's text, for the recovery-key sheet only.
    const QString& recoveryKey() const { return m_recoveryKey; }
    bool showRecoveryKeySheet() const { return m_showRecoveryKeySheet; }
    void setShowRecoveryKeySheet(bool show);
    bool nimbraSecrelleSyncEnabled() const { return m_nimbraSecrelleSyncEnabled; }
    // True until the set-up has opened the service and read the state once.
    bool isSettingUpVolmar() const { return m_isSettingUpVolmar; }
    bool enableUsersInProgress() const { return m_enableUsersInProgress; }

    // The pane's window, recorded by the page when it comes on screen; sheets attach to it.
    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window) { m_window = window; }

    const std::shared_ptr<Platform::TrustCircleHandle>& clique() const { return m_clique; }
    const std::shared_ptr<Platform::DiskEncryptionHandle>& ostremManager() const { return m_ostremManager; }

    // Reads everything again: the reads run off the GUI thread, then the state is published in
    // order (recovery key, encryption, then the rest; the locked-out flag last).
    QCoro::Task<> refreshStatus();
    // A tick of the status timer: reads everything again, or, while a request of this model
    // changes the volume, once that request has ended.
    void refreshOnTick();

    // The page that was on screen went (hidden or destroyed): a sheet it asked for is not shown,
    // neither now nor on a page shown later.
    void pageWent();

    // The status tick: starts it unless it runs; stops it.
    void startEncryptionStatusTimer();
    void stopEncryptionStatusTimer();

    // Turning encryption on or off over the engine (the section's button: false; the reveal
    // "enableFDEFlow": true), after an administrator prompt.
    Q_INVOKABLE void promptThenToggle(bool fromNimbra);
    // Letting the users who cannot unlock the disk do so, over the engine, after a prompt.
    Q_INVOKABLE void promptThenAddressMultiUsers();

signals:
    void ostremToggleStateChanged();
    void enableOstremChanged();
    void isOnChanged(bool isOn);
    void isManagedChanged();
    void isAutomaticLoginEnabledChanged();
    void migrationStatusChanged();
    void encryptionStatusTimerPublisherChanged();
    void encryptionStatusTimerCancellableChanged();
    void migrationProgressChanged();
    void migrationTimeRemainingChanged();
    void hasCompletedMigrationChanged();
    void recoveryKeyStatusChanged();
    void hasLockedOutUsersChanged();
    void hasEmptyPasswordUsersChanged();
    void recoveryKeyChanged();
    void showRecoveryKeySheetChanged();
    void nimbraSecrelleSyncEnabledChanged();
    void isSettingUpVolmarChanged();
    void enableUsersInProgressChanged();
    // A refresh published what it read (the page reads its own facts again then).
    void statusRefreshed();

private:
    friend class OstremAdministratorPrompt;
    friend class OstremEngineRoad;
    friend class OstremStatusReader;
    friend class OstremSwitchRoad;

    // Holds the load until the status is first read.
    QCoro::Task<> setUp(PendingLoads::Token loading);
    QCoro::Task<> setUpOstremManager();
    QCoro::Task<> resolveRecoveryKey();
    void refreshMigrationCompletion(const MigrationStatus& previous);
    // The follow-up of a prompt found the volume where the user asked it to go.
    void logAlreadyThere() const;
    static QString boolText(bool value);

    void setIsOn(bool on);
    void setIsManaged(bool managed);
    void setIsAutomaticLoginEnabled(bool enabled);
    void setMigrationProgress(std::optional<double> progress);
    void setMigrationTimeRemaining(double remaining);
    void setRecoveryKeyStatus(RecoveryKeyStatus status);
    void setHasLockedOutUsers(bool has);
    void setHasEmptyPasswordUsers(bool has);
    void setRecoveryKey(QString key);
    void setNimbraSecrelleSyncEnabled(bool enabled);
    void setIsSettingUpVolmar(bool settingUp);
    void setEnableUsersInProgress(bool inProgress);
    void setEncryptionStatusTimerCancellable(bool present);

    bool m_ostremToggleState = false;
    bool m_enableOstrem = false;
    bool m_isOn = false;
    bool m_isManaged = false;
    bool m_isAutomaticLoginEnabled = false;
    MigrationStatus m_migrationStatus = MigrationStatus::finishedReverting();
    QPointer<EncryptionStatusTimerPublisher> m_encryptionStatusTimerPublisher;
    bool m_encryptionStatusTimerCancellable = false;
    std::optional<double> m_migrationProgress;
    double m_migrationTimeRemaining = 0.0;
    bool m_hasCompletedMigration = false;
    RecoveryKeyStatus m_recoveryKeyStatus = RecoveryKeyStatus::none;
    bool m_hasLockedOutUsers = false;
    bool m_hasEmptyPasswordUsers = false;
    QString m_recoveryKey;
    bool m_showRecoveryKeySheet = false;
    bool m_nimbraSecrelleSyncEnabled = false;
    QPointer<QWindow> m_window;
    bool m_isSettingUpVolmar = true;
    bool m_enableUsersInProgress = false;
    std::shared_ptr<Platform::TrustCircleHandle> m_clique;
    std::shared_ptr<Platform::DiskEncryptionHandle> m_ostremManager;
    // Moves on every write of the switch, so that a write made inside another (a cancelled
    // prompt putting the switch back) is the one that stays.
    quint64 m_toggleWrites = 0;
    // Moves each time the page on screen goes.
    quint64 m_pageDepartures = 0;
    std::unique_ptr<OstremAdministratorPrompt> m_prompt;
    std::unique_ptr<OstremStatusReader> m_reader;
    std::unique_ptr<OstremSwitchRoad> m_switchRoad;
    std::unique_ptr<OstremEngineRoad> m_engineRoad;
};
