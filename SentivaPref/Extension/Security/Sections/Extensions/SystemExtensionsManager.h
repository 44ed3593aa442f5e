#pragma once

#include "ExtensionWrapper.h"

#include "Support/PendingLoads.h"

#include "Platform/ExtensionApprovalClient.h"
#include "Platform/KernelExtensionPolicy.h"
#include "Platform/LocalAuthentication.h"
#include "Platform/NotificationCenter.h"
#include "Platform/RestartService.h"

#include <QJSValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

// The kernel and system extensions that wait for approval, the situation the extensions section
// shows (`mode`), and approving, saving and restarting. The section makes one when it is first
// shown; the approval sheet follows the same one. Creating it starts the first refresh; the
// platform is read off the GUI thread and `refreshed` tells when a refresh has landed.
//
// A save sends the records as they stand when it starts; the kernel and system updates run side
// by side, and `isSavingExtensions` holds until both ended; no other save starts meanwhile. The
// restart a save needs is offered once every update of the save ended well, never after one
// failed: whoever offers the restart calls reboot() itself only while `isSavingExtensions` is false.
// GUI thread only.
class SystemExtensionsManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    // The mode's case name ("needsApproval"), for QML, which cannot name lower-case enumerators.
    Q_PROPERTY(QString modeName READ modeName NOTIFY modeChanged)
    Q_PROPERTY(QList<ExtensionWrapper*> pendingKernelExtensions READ pendingKernelExtensions NOTIFY
                   pendingKernelExtensionsChanged)
    Q_PROPERTY(QList<ExtensionWrapper*> pendingSystemExtensions READ pendingSystemExtensions NOTIFY
                   pendingSystemExtensionsChanged)
    Q_PROPERTY(QList<ExtensionWrapper*> pendingMockExtensions READ pendingMockExtensions CONSTANT)
    Q_PROPERTY(bool hasBlockedKernelExtensions READ hasBlockedKernelExtensions NOTIFY pendingKernelExtensionsChanged)
    Q_PROPERTY(bool isPresentingRefreshError READ isPresentingRefreshError WRITE setIsPresentingRefreshError NOTIFY
                   isPresentingRefreshErrorChanged)
    // The error alert's title: the message of the last failed update (empty for none).
    Q_PROPERTY(QString lastRefreshErrorDescription READ lastRefreshErrorDescription NOTIFY lastRefreshErrorChanged)
    Q_PROPERTY(bool shouldPromptForRebootAfterSave READ shouldPromptForRebootAfterSave WRITE
                   setShouldPromptForRebootAfterSave NOTIFY shouldPromptForRebootAfterSaveChanged)
    Q_PROPERTY(bool userAgreedToReboot READ userAgreedToReboot WRITE setUserAgreedToReboot NOTIFY
                   userAgreedToRebootChanged)
    Q_PROPERTY(bool isSavingKernelExtensions READ isSavingKernelExtensions NOTIFY isSavingKernelExtensionsChanged)
    // A kernel or a system update is running: a restart now would cut it off.
    Q_PROPERTY(bool isSavingExtensions READ isSavingExtensions NOTIFY isSavingExtensionsChanged)
    Q_PROPERTY(bool shouldShowProgressSheet READ shouldShowProgressSheet WRITE setShouldShowProgressSheet NOTIFY
                   shouldShowProgressSheetChanged)
    Q_PROPERTY(bool requiresAdminAuth READ requiresAdminAuth WRITE setRequiresAdminAuth NOTIFY requiresAdminAuthChanged)

public:
    enum class Mode { empty, needsApproval, needsMultipleApprovals, requestsDowngrade, needsReboot };
    Q_ENUM(Mode)

    explicit SystemExtensionsManager(QObject* parent = nullptr);
    ~SystemExtensionsManager() override;

    Mode mode() const { return m_mode; }
    QString modeName() const { return name(m_mode); }
    static QString name(Mode mode);
    const QList<ExtensionWrapper*>& pendingKernelExtensions() const { return m_pendingKernelExtensions; }
    const QList<ExtensionWrapper*>& pendingSystemExtensions() const { return m_pendingSystemExtensions; }
    const QList<ExtensionWrapper*>& pendingMockExtensions() const { return m_pendingMockExtensions; }
    // Some pending kernel extension is newly blocked rather than an update.
    bool hasBlockedKernelExtensions() const;

    bool isPresentingRefreshError() const { return m_isPresentingRefreshError; }
    void setIsPresentingRefreshError(bool presenting);
    const std::optional<Platform::Error>& lastRefreshError() const { return m_lastRefreshError; }
    QString lastRefreshErrorDescription() const { return m_lastRefreshError ? m_lastRefreshError->message : QString(); }
    bool shouldPromptForRebootAfterSave() const { return m_shouldPromptForRebootAfterSave; }
    void setShouldPromptForRebootAfterSave(bool prompt);
    bool userAgreedToReboot() const { return m_userAgreedToReboot; }
    void setUserAgreedToReboot(bool agreed);
    bool isSavingKernelExtensions() const { return m_isSavingKernelExtensions; }
    bool isSavingExtensions() const { return m_isSavingKernelExtensions || m_systemUpdatesRunning > 0; }
    // Whether a save may start now: not while an update of an earlier save runs, whose refresh
    // replaces the lists a second save would send. Every road to a save asks this.
    bool canSave() const { return !isSavingExtensions(); }
    bool shouldShowProgressSheet() const { return m_shouldShowProgressSheet; }
    void setShouldShowProgressSheet(bool show);
    bool requiresAdminAuth() const { return m_requiresAdminAuth; }
    void setRequiresAdminAuth(bool required);
    const QMap<QString, bool>& lastExtensionsRestorePoint() const { return m_lastExtensionsRestorePoint; }

    // Re-reads the pending lists and the policy and sets `mode`. A refresh asked for while one
    // runs follows it.
    Q_INVOKABLE void refresh();

    // Allows the first pending record (kernel before system), after administrator authorization
    // over the window when required, and tells the continuation whether it was allowed. Nothing
    // reaches the platform until saveAllowedExtensions(). No pending record: no call at all.
    void approvePendingExtension(QWindow* window, std::function<void(bool approved)> then);
    Q_INVOKABLE void approvePendingExtension(QWindow* window, const QJSValue& then);
    // Sends the switch states of every pending record to the platform; once every update ended
    // well and a record needs a restart, `shouldPromptForRebootAfterSave` offers it. When a save
    // may not start (canSave()) nothing is sent and the answer is false.
    Q_INVOKABLE bool saveAllowedExtensions(QWindow* window);
    // The switch states when the approval sheet opens, and putting them back on Cancel.
    Q_INVOKABLE void createExtensionsRestorePoint();
    Q_INVOKABLE void restoreAllowedExtensions();
    // Asks for a restart or shut down, after administrator authorization over the window when
    // required.
    Q_INVOKABLE void reboot(QWindow* window);
    Q_INVOKABLE void downgrade(QWindow* window);
    void runSystemEvent(Platform::RestartService::Action action, QWindow* window);

    // Logs the pending records and those switched on.
    void logCurrentState() const;

signals:
    void modeChanged();
    void pendingKernelExtensionsChanged();
    void pendingSystemExtensionsChanged();
    void isPresentingRefreshErrorChanged();
    void lastRefreshErrorChanged();
    void shouldPromptForRebootAfterSaveChanged();
    void userAgreedToRebootChanged();
    void isSavingKernelExtensionsChanged();
    void isSavingExtensionsChanged();
    void shouldShowProgressSheetChanged();
    void requiresAdminAuthChanged();
    // A refresh has been read and published.
    void refreshed();

private:
    struct PendingState;
    static PendingState readPendingState(std::shared_ptr<Platform::KernelExtensionPolicy> policy,
                                         std::shared_ptr<Platform::ExtensionApprovalClient> client,
                                         bool keptSystemRecords);

    QCoro::Task<> start();
    QCoro::Task<> runRefreshes();
    void publish(const PendingState& state);
    void setMode(Mode mode);
    void replaceList(QList<ExtensionWrapper*>& list, QList<ExtensionWrapper*> wrappers);

    void approve(ExtensionWrapper* wrapper, QWindow* window, std::function<void(bool)> then);
    QCoro::Task<> updateKernelExtensions(QList<Platform::KernelExtensionPolicyItem> records,
                                         QPointer<QWindow> window);
    QCoro::Task<> updateSystemExtensions(QList<Platform::ExtensionApprovalRecord> records, QPointer<QWindow> window);
    enum class Update { kernel, system };
    // On the GUI thread once an update ended: publishes its error, refreshes, and restarts when
    // it was the last update of a save that needs it.
    // `withdrawn`: the update's prompt went with its page, answered as cancelled: the update
    // failed, and no warning is shown for it.
    void finishUpdate(Update update, const std::optional<Platform::Error>& error, QPointer<QWindow> window,
                      bool withdrawn = false);
    void updateEnded(QPointer<QWindow> window);
    void setSaving(bool kernel, int systemUpdates);
    std::shared_ptr<Platform::LocalAuthenticationContext> authContext();
    QCoro::Task<> _runSystemEvent(Platform::RestartService::Action action);

    Mode m_mode = Mode::empty;
    QList<ExtensionWrapper*> m_pendingKernelExtensions;
    QList<ExtensionWrapper*> m_pendingSystemExtensions;
    QList<ExtensionWrapper*> m_pendingMockExtensions;
    bool m_isPresentingRefreshError = false;
    std::optional<Platform::Error> m_lastRefreshError;
    bool m_shouldPromptForRebootAfterSave = false;
    bool m_userAgreedToReboot = false;
    bool m_isSavingKernelExtensions = false;
    bool m_shouldShowProgressSheet = false;
    bool m_requiresAdminAuth = true;
    Platform::NotificationCenter::Token m_notifyToken = 0;
    const std::shared_ptr<Platform::KernelExtensionPolicy> m_kernelExtensionPolicy;
    const std::shared_ptr<Platform::ExtensionApprovalClient> m_systemExtensionClient;
    std::shared_ptr<Platform::LocalAuthenticationContext> m_authContext;
    // How often the prompts of the pane were taken away (the host left the pane or revealed a
    // place in it).
    quint64 m_promptWithdrawals = 0;
    QMap<QString, bool> m_lastExtensionsRestorePoint;

    // Refreshes: one read at a time; one asked for meanwhile runs after it. The pane has not
    // loaded while one is asked for or runs (from creation until the first has landed).
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    PendingLoads::Token m_refreshLoad;
    // The save in progress: its system updates, whether it needs a restart, whether one of its
    // updates failed.
    int m_systemUpdatesRunning = 0;
    bool m_saveNeedsRestart = false;
    bool m_saveFailed = false;
};
