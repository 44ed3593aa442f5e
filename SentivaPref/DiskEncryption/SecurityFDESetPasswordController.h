#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ZVFSController;
struct FDEUser;

// The sheet that gives a user without a password one, so that the user can then be allowed to
// unlock the disk. It is made from the interface file "SetPassword" for one user; once the
// password is set, the user keeps it as their clear-text password and the delegate hears of it.
// GUI thread only.
class SecurityFDESetPasswordController : public QObject {
    Q_OBJECT

public:
    // The tags of the sheet's buttons.
    enum Tag { okTag = 0, cancelTag = 1 };
    using PasswordSetHandler = std::function<void(std::shared_ptr<FDEUser> user)>;

    // Loads the sheet for the user (not none); without the sheet (isLoaded() is false) the
    // controller shows nothing.
    explicit SecurityFDESetPasswordController(std::shared_ptr<FDEUser> user, QObject* parent = nullptr);
    ~SecurityFDESetPasswordController() override;

    bool isLoaded() const { return m_sheet != nullptr; }
    const std::shared_ptr<FDEUser>& user() const { return m_user; }
    ZVFSController* delegate() const { return m_delegate; }
    void setDelegate(ZVFSController* delegate) { m_delegate = delegate; }
    // Also called, after the delegate, each time a password was set.
    void setPasswordSetHandler(PasswordSetHandler handler) { m_passwordSetHandler = std::move(handler); }

    // Shows the sheet, window-modal over the window.
    void setPasswordInWindow(QWidget* window);
    // The sheet's buttons: OK (okTag) sets the password, any other tag cancels.
    void setPasswordDone(int tag);
    // One of the password fields changed: the warning goes, OK follows whether both are filled.
    void textFieldDidChange(QLineEdit* field);
    // Whether the two password entries may be set; otherwise a field shows the warning.
    bool validateAccountSetupControls();

    // The sheet (none when it could not be loaded); its widgets are found by their object names.
    QDialog* setPasswordSheet() const { return m_sheet; }
    // Whether a password is being set (the sheet is disabled meanwhile).
    bool isSettingPassword() const { return m_settingPassword; }

private:
    QCoro::Task<> setPassword();
    void _checkOKButton();
    void _showWarningForField(QLineEdit* field);
    void _resetWarningSign();
    void clearPasswordFields();
    void endSheet();

    std::shared_ptr<FDEUser> m_user;
    QPointer<ZVFSController> m_delegate;
    PasswordSetHandler m_passwordSetHandler;
    bool m_settingPassword = false;

    QPointer<QDialog> m_sheet;
    QLabel* m_passwordWarn = nullptr;
    QLineEdit* m_passwordHint = nullptr;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_newUserPassword = nullptr;
    QLineEdit* m_newUserPasswordVerify = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QAction* m_newUserPasswordWarning = nullptr;
    QAction* m_newUserPasswordVerifyWarning = nullptr;
};
