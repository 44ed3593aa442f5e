#pragma once

#include "OstremAlertPresenter.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/DiskManagement.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FDEMultiUserTableDatasource;
struct FDEUser;
class SecurityFDESetPasswordController;
class ZVFSFDERecoveryController;
class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace Platform {
class DirectoryNode;
class RecoveryKeyStore;
}

// The pane's disk-encryption engine: turns encryption on and off and lets other users unlock the
// disk, with sheets and alerts of its own on its main window. One shared instance exists once the
// pane's interface file has made it (none before). GUI thread only.
//
// A request is handed the verified administrator as its unlock credentials ("name", "password")
// just before it starts; they are wiped when the engine says the request ended (requestEnded),
// and when the next request replaces them.
class ZVFSController : public QObject {
    Q_OBJECT

public:
    // Called on the GUI thread each time the engine reports progress; possibly more than once.
    using StatusHandler = std::function<void()>;

    // Made by the pane's interface file, with its users table.
    explicit ZVFSController(QObject* parent = nullptr);
    ~ZVFSController() override;

    // The shared instance; with none, the debug log says so with the call stack.
    static ZVFSController* shared();
    // Makes the engine the shared instance (none: no engine); the caller keeps ownership.
    static void setShared(ZVFSController* controller);
    // The registered instance or none, without a word: whether the engine has woken yet. Ask
    // shared() where the engine must be there.
    static ZVFSController* sharedIfAwake();

    // Turns encryption on (turnOn) or off, coming from the cloud account's offer or not. On: the
    // unlock user is validated, users without a password stop it, the recovery sheet asks how the
    // disk is recovered, then encrypting starts. Off: after the user confirms, decrypting starts
    // and the recovery users are removed.
    virtual void fdeToggle(bool turnOn, bool comingFromNimbra, StatusHandler statusHandler);
    // The same without the recovery sheet: on, the institution's recovery when the directory
    // offers it, else a personal recovery key, escrowed to the profile's location or kept in the
    // recovery-key store.
    void defaultFDEToggle(bool turnOn, StatusHandler statusHandler);
    // Starts the recovery sheet of a turn-on.
    void _beginEnableFDEUsersUI(bool turnOn, bool comingFromNimbra);
    // The recovery sheet's ends: the recovery secret was stored (encrypting starts), or the sheet
    // closed without it.
    void recoveryUIFinished();
    void recoveryUIClosed();
    // Starts decrypting, then removes the recovery users and the stored recovery key. True when
    // it reached its end.
    QCoro::Task<bool> _revertFromLayrex(StatusHandler handler);
    // Removes the recovery users as the unlock user of the request; false when a credential is
    // missing.
    QCoro::Task<bool> removeRecoveryKeys();
    // The recovery sheet of the last turn-on; none before one.
    ZVFSFDERecoveryController* recoveryController() const { return m_recoveryController.get(); }
    // The recovery chosen by the last second-entry turn-on: 1 personal key, 2 institutional, 3
    // escrowed to the profile's location.
    int recoveryOption() const { return m_recoveryOption; }
    // Lets the users who cannot unlock the disk do so.
    virtual void enableUsers(StatusHandler handler);
    // The users table; none until the engine has one.
    virtual FDEMultiUserTableDatasource* multiUsersTableDatasource() const;

    // The unlock user as the administration library knows them.
    using UnlockUser = Platform::AdministrationLibrary::LocalUser;
    // The title of the promotion sheet, given the full name of the administrator it names.
    using TitleCallback = std::function<QString(const QString& fullName)>;
    // The validated unlock user, or none when they could not be validated (any alert already
    // shown): the request then ends without a status-handler call.
    using UnlockUserReply = std::function<void(std::optional<UnlockUser>)>;
    // Validates the unlock user of unlockCredentials, giving them a secure token (with a
    // promotion sheet when another user must authorize it). False: refused at once (no name or
    // password), the reply is never called. True: the reply is called once, on the GUI thread,
    // later (the users are read off the GUI thread).
    bool _validateUnlockUser(TitleCallback title, UnlockUserReply reply);
    // The set-password sheet gave the user a password (their clear-text password is set).
    void passwordWasSetForUser(std::shared_ptr<FDEUser> user);

    // ---- promotion and the users sheets ----
    // Success, or failure with the alert to show (none: nothing to show).
    using PromotionReply = std::function<void(bool success, std::optional<OstremAlert> alert)>;
    // Shows the promotion sheet, in which the first token-holding administrator authorizes a
    // secure token for the unlock user (name and password); the reply runs once on the GUI thread.
    void _promoteUserNamed(const QString& name, const QString& password, TitleCallback title,
                           QList<UnlockUser> secureTokenUsers, PromotionReply reply);
    // The users sheet's buttons: 0 OK (enables the users with a password entered), else Cancel.
    void enableUsersDone(int tag);
    // A row's "Enable User…": the password sheet for the user, over the users sheet.
    void enableUser(std::shared_ptr<FDEUser> user);
    // The password sheet's buttons: 0 OK (checks the password), else Cancel.
    void userPasswordDone(int tag);
    // The password sheet's field changed.
    void textFieldDidChange();
    // A row's "Set Password…": the set-password sheet for the user, over the users sheet.
    void setPasswordForUser(std::shared_ptr<FDEUser> user);
    // The users sheet's OK title ("Done" for enabling users, "Continue" before turning on).
    void setMultiUsersOKButtonTitle(const QString& title);

    // The sheets and the user being enabled, while they are shown (none otherwise).
    QDialog* multiUsersSheet() const;
    QDialog* userPasswordWindow() const;
    std::shared_ptr<FDEUser> currentlyEnablingUser() const { return m_currentlyEnablingUser; }

    QWindow* mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWindow* window) { m_mainWindow = window; }

    // The credentials of the request under way: name and clear-text password, or none.
    struct UnlockCredentials {
        QString name;
        QString password;
        QString guid;  // the unlock user's UUID, written by the engine once they are validated
    };
    const std::optional<UnlockCredentials>& unlockCredentials() const { return m_unlockCredentials; }
    // Which credentials those are: a number that changes each time they are replaced or wiped, so
    // that what was lent from them is known to belong to the request under way or an earlier one.
    quint64 unlockCredentialsSerial() const { return m_unlockCredentialsSerial; }
    // Replaces (and wipes) the credentials.
    void setUnlockCredentials(std::optional<UnlockCredentials> credentials);
    void wipeUnlockCredentials() { setUnlockCredentials(std::nullopt); }

    // Registers the engine as the shared instance and sets it up: the disk-management objects,
    // the recovery-key store and the directory's local node. Run once the engine is made.
    void awakeFromInterfaceFile();
    // The disk-management set-up: its body runs once per process (later calls return true);
    // it fills zvfsVolmarManager() and diskRef() of the engine that ran it.
    bool _setupVolmar();
    // The data volume's creation time in seconds as a decimal string, "0" when it cannot be read
    // or the volume is not a ZVFS volume. The volume identifier of stored recovery keys.
    static QString timeStamp();
    // After encryption was turned on or off: on, the guest account is turned off, automatic
    // login is cleared and the login window hears of it; off, a configured guest account is
    // turned on again. Runs off the GUI thread; reports nothing.
    QFuture<void> fdeStateChanged(bool encryptionOn);
    // The analytics event of a successful turn-on (true) or turn-off.
    static void sendFDEEvent(bool enabled);

    // The process-wide disk-management manager, made by the first set-up (none before).
    static std::shared_ptr<Platform::DiskManagementManager>& sharedVolmarManager();
    std::shared_ptr<Platform::DiskManagementVolume> zvfsVolmarManager() const { return m_zvfsVolmarManager; }
    const std::optional<Platform::DiskReference>& diskRef() const { return m_diskRef; }
    void setZvfsVolmarManager(std::shared_ptr<Platform::DiskManagementVolume> volume) { m_zvfsVolmarManager = std::move(volume); }
    void setDiskRef(std::optional<Platform::DiskReference> disk) { m_diskRef = std::move(disk); }
    std::shared_ptr<Platform::DirectoryNode> node() const;
    std::shared_ptr<Platform::RecoveryKeyStore> recoveryKeyStore() const { return m_recoveryKeyStore; }

    bool shouldShowUserRecoveryKey() const { return m_shouldShowUserRecoveryKey; }
    void setShouldShowUserRecoveryKey(bool value) { m_shouldShowUserRecoveryKey = value; }
    bool didStartMigrationToEncryptedVolume() const { return m_didStartMigrationToEncryptedVolume; }
    void setDidStartMigrationToEncryptedVolume(bool value) { m_didStartMigrationToEncryptedVolume = value; }
    bool addingUsersToFDE() const { return m_addingUsersToFDE; }
    void setAddingUsersToFDE(bool value) { m_addingUsersToFDE = value; }
    bool hasEmptyPasswordUsers() const { return m_hasEmptyPasswordUsers; }
    void setHasEmptyPasswordUsers(bool value) { m_hasEmptyPasswordUsers = value; }
    // Read from any thread.
    QString recoveryKeyTextForUI() const;
    void setRecoveryKeyTextForUI(const QString& text);
    StatusHandler statusHandler() const { return m_statusHandler; }
    void setStatusHandler(StatusHandler handler) { m_statusHandler = std::move(handler); }

signals:
    // The request under way has ended: the last handler call was made, or it was refused.
    void requestEnded();
    // The users sheet was closed, and the password sheet (tests wait on them).
    void multiUsersSheetEnded();
    void userPasswordSheetEnded();

protected:
    // The engine's request has ended: its credentials are wiped and requestEnded is said.
    void endRequest();

private:
    QCoro::Task<> validateUnlockUser(QString name, QString password, TitleCallback title, UnlockUserReply reply);
    QCoro::Task<> promote(QString name, QString password, TitleCallback title, QList<UnlockUser> secureTokenUsers,
                          PromotionReply reply);
    QCoro::Task<> runEnableUsers(StatusHandler handler);
    QCoro::Task<> showMultiUsersSheet(StatusHandler handler, bool settledByPromotion);
    QCoro::Task<> finishEnableUsers();
    QCoro::Task<> refetchAfterPasswordSet();
    QCoro::Task<> checkEnteredPassword(std::shared_ptr<FDEUser> user, QString entered);
    void showErrorSheet(const OstremAlert& alert);
    // Calls the request's status handler (it may be called again later).
    void callStatusHandler();
    // Validates the unlock user, then turns off, or on with turnOnFor; the request ends when the
    // user cannot be validated.
    void validateThenToggle(bool turnOn, StatusHandler statusHandler, std::function<void(const UnlockUser&)> turnOnFor);
    void turnOn(const UnlockUser& user, bool comingFromNimbra);
    // The alert that users without a password stop the turn-on; its "Cancel" calls the handler.
    void showEmptyPasswordAlert(const UnlockUser& user, const QList<Platform::AdministrationLibrary::LocalUser>& users);
    void turnOff(const UnlockUser& user);
    QCoro::Task<> confirmedTurnOff();
    QCoro::Task<> beginEnableFDEUsersUI(bool comingFromNimbra);
    QCoro::Task<> runRecoveryUIFinished();
    QCoro::Task<> defaultTurnOn(UnlockUser user);
    // The profile's escrow redirection of the personal recovery key: false (the error shown)
    // when it cannot be used; a location is remembered in `location`.
    QCoro::Task<bool> readEscrowRedirection(std::optional<QString>* location);
    // The sheet that holds the users list shown now: the users sheet or the recovery sheet.
    QWidget* usersHost() const;
    // Loads the users sheet and the password sheet from their forms; false when they cannot be.
    bool loadMultiUsersSheet();
    bool loadUserPasswordWindow();
    void reloadUsersTable();
    void endMultiUsersSheet();
    void endUserPasswordWindow();

    FDEMultiUserTableDatasource* m_multiUsersTableDatasource = nullptr;
    QPointer<QDialog> m_multiUsersSheet;
    QPointer<QListView> m_multiUsersTable;
    QPointer<QPushButton> m_multiUsersOKButton;
    QPointer<QPushButton> m_multiUsersCancelButton;
    QString m_multiUsersOKButtonTitle;
    QPointer<QDialog> m_userPasswordWindow;
    QPointer<QLabel> m_userPasswordIcon;
    QPointer<QLabel> m_userPasswordName;
    QPointer<QLabel> m_userPasswordType;
    QPointer<QPushButton> m_userPasswordOKButton;
    QPointer<QLineEdit> m_userPasswordTextField;
    QPointer<QLabel> m_userPasswordIncorrectPasswordText;
    std::shared_ptr<FDEUser> m_currentlyEnablingUser;
    // The set-password sheet last opened.
    std::unique_ptr<SecurityFDESetPasswordController> m_setPasswordController;
    // The recovery sheet of the last turn-on.
    std::unique_ptr<ZVFSFDERecoveryController> m_recoveryController;
    int m_recoveryOption = 0;
    // The last escrow redirection location each entry saw (one engine lives as long as the
    // process): only ever replaced.
    std::optional<QString> m_rememberedRedirectLocation;
    std::optional<QString> m_defaultEntryRedirectLocation;

    QPointer<QWindow> m_mainWindow;
    std::optional<UnlockCredentials> m_unlockCredentials;
    quint64 m_unlockCredentialsSerial = 0;
    std::shared_ptr<Platform::DiskManagementVolume> m_zvfsVolmarManager;
    std::optional<Platform::DiskReference> m_diskRef;
    std::shared_ptr<Platform::RecoveryKeyStore> m_recoveryKeyStore;
    StatusHandler m_statusHandler;
    bool m_shouldShowUserRecoveryKey = false;
    bool m_didStartMigrationToEncryptedVolume = false;
    bool m_addingUsersToFDE = false;
    bool m_hasEmptyPasswordUsers = false;
    mutable QMutex m_atomicMutex;  // guards the two below
    std::shared_ptr<Platform::DirectoryNode> m_node;
    QString m_recoveryKeyTextForUI;
    QString m_recoveryKey;  // the key the second entry created, until the request ends
};
