#include "SecurityFDESetPasswordController.h"

#include "FDEUser.h"
#include "OstremAlertPresenter.h"
#include "SecurityAccountFormatter.h"
#include "SheetForms.h"
#include "ZVFSController.h"
#include "Support/Localization.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/LoginLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Secret.h"
#include "Platform/SheetLook.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace {

constexpr qint64 kHintMaxLength = 128;

// Loads the sheet from its interface file; none when the file or one of its widgets is missing.
QDialog* loadSheet()
{
    // Widgets need a widget application.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return SheetForms::loadSheet(QStringLiteral("SetPassword.ui"), nullptr);
}

// Why the administration library refused the password.
QString informativeText(int result)
{
    using Admin = Platform::AdministrationLibrary;
    switch (result) {
    case Admin::passwordChangedTooRecently:
        //: Informative text of the alert when a password was refused
        //% "You recently changed your password and you cannot change it now because your system administrator doesn’t allow you to change your password this often. Contact your system administrator for help."
        return qtTrId("You recently changed your password and you cannot change it now because your system "
                      "administrator doesn’t allow you to change your password this often. Contact your system "
                      "administrator for help.");
    case Admin::passwordNeedsDigit:
        //: Informative text of the alert when a password was refused
        //% "Your password needs to include at least one number in addition to other characters. Enter your password again."
        return qtTrId("Your password needs to include at least one number in addition to other characters. Enter "
                      "your password again.");
    case Admin::passwordNeedsLetter:
        //: Informative text of the alert when a password was refused
        //% "Your password needs to include at least one letter in addition to other characters. Enter your password again."
        return qtTrId("Your password needs to include at least one letter in addition to other characters. Enter "
                      "your password again.");
    case Admin::passwordTooLong:
        //: Informative text of the alert when a password was refused
        //% "Your password is too long. Enter a shorter password."
        return qtTrId("Your password is too long. Enter a shorter password.");
    case Admin::passwordTooShort:
        //: Informative text of the alert when a password was refused
        //% "Your password is too short. Enter a longer password."
        return qtTrId("Your password is too short. Enter a longer password.");
    case Admin::passwordRefusedByServer:
        //: Informative text of the alert when a password was refused
        //% "Your password did not meet the requirements specified by your server administrator. You may need to use different characters, numbers, or symbols in your password. If you’re not sure how you should change your password, contact your system administrator before trying again."
        return qtTrId("Your password did not meet the requirements specified by your server administrator. You may "
                      "need to use different characters, numbers, or symbols in your password. If you’re not sure "
                      "how you should change your password, contact your system administrator before trying again.");
    case Admin::passwordExpired:
        //: Informative text of the alert when a password was refused
        //% "Your password has expired and you need to change it."
        return qtTrId("Your password has expired and you need to change it.");
    case Admin::newPasswordRequired:
        //: Informative text of the alert when a password was refused
        //% "You are required to enter a new password."
        return qtTrId("You are required to enter a new password.");
    default:
        //: Informative text of the alert when a password was refused
        //% "There was a problem with your password. It’s possible your system administrator doesn’t allow you to change your password. Contact your system administrator for help."
        return qtTrId("There was a problem with your password. It’s possible your system administrator doesn’t allow "
                      "you to change your password. Contact your system administrator for help.");
    }
}

// The password set for a user: the account record first, then, for the user signed in, their
// login password store (whose old password is the empty one). Slow: off the GUI thread.
int setUserPassword(const QString& name, const QString& uuid, const QString& password, const QString& hint)
{
    Platform::AdministrationLibrary& administration = Platform::administration();
    const int result = administration.setUserPassword(name, QString(), password);
    if (result != Platform::AdministrationLibrary::passwordSet
        && result != Platform::AdministrationLibrary::passwordAcceptedWithWarning)
        return result;

    if (!hint.isEmpty()) {
        if (const std::optional<Platform::Error> error = administration.setUserHint(name, hint))
            qCWarning(lcSystem).noquote()
                << QStringLiteral("*** Couldn't set the password hint. Error: %1").arg(error->code);
    }
    if (const std::optional<Platform::Error> error = administration.commitUser(name))
        qCWarning(lcSystem).noquote()
            << QStringLiteral("*** Couldn't commit the user record. Error: %1").arg(error->code);

    const std::optional<Platform::UserRecord> current = administration.currentUser();
    if (current && !uuid.isEmpty() && current->uuid == uuid) {
        QByteArray newPassword = password.toUtf8();
        const int status =
            Platform::services().loginLibrary->changeLoginStorePassword(name, QByteArrayView(), newPassword);
        Platform::wipe(newPassword);
        if (status == Platform::LoginLibrary::noSuchStore)
            qCWarning(lcSystem).noquote()
                << QStringLiteral("*** Couldn't get login secrelle. Error: %1").arg(status);
        else if (status != Platform::LoginLibrary::success)
            qCWarning(lcSystem).noquote()
                << QStringLiteral("*** Couldn't change secrelle password. Error: %1").arg(status);
    }
    return result;
}

} // namespace

SecurityFDESetPasswordController::SecurityFDESetPasswordController(std::shared_ptr<FDEUser> user, QObject* parent)
    : QObject(parent), m_user(std::move(user))
{
    m_sheet = loadSheet();
    if (m_sheet) {
        m_passwordWarn = m_sheet->findChild<QLabel*>(QStringLiteral("passwordWarn"));
        m_passwordHint = m_sheet->findChild<QLineEdit*>(QStringLiteral("passwordHint"));
        m_prompt = m_sheet->findChild<QLabel*>(QStringLiteral("prompt"));
        m_newUserPassword = m_sheet->findChild<QLineEdit*>(QStringLiteral("newUserPassword"));
        m_newUserPasswordVerify = m_sheet->findChild<QLineEdit*>(QStringLiteral("newUserPasswordVerify"));
        m_okButton = m_sheet->findChild<QPushButton*>(QStringLiteral("okButton"));
        m_cancelButton = m_sheet->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        if (!m_passwordWarn || !m_passwordHint || !m_prompt || !m_newUserPassword || !m_newUserPasswordVerify
            || !m_okButton || !m_cancelButton)
            delete m_sheet.data();
    }
    if (!m_sheet) {
        qCWarning(lcSystem).noquote() << "*** Failed to load SetPassword interface file.";
        return;
    }

    // What the sheet says under the fields is what went wrong.
    Platform::SheetLook::markProblem(m_passwordWarn);
    // The fields' warning indicators, off until a check fails.
    const QIcon warning = m_sheet->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    m_newUserPasswordWarning = m_newUserPassword->addAction(warning, QLineEdit::TrailingPosition);
    m_newUserPasswordWarning->setObjectName(QStringLiteral("newUserPasswordWarning"));
    m_newUserPasswordVerifyWarning = m_newUserPasswordVerify->addAction(warning, QLineEdit::TrailingPosition);
    m_newUserPasswordVerifyWarning->setObjectName(QStringLiteral("newUserPasswordVerifyWarning"));
    _resetWarningSign();

    connect(m_newUserPassword, &QLineEdit::textChanged, this, [this] { textFieldDidChange(m_newUserPassword); });
    connect(m_newUserPasswordVerify, &QLineEdit::textChanged, this,
            [this] { textFieldDidChange(m_newUserPasswordVerify); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { setPasswordDone(okTag); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { setPasswordDone(cancelTag); });
    // Escape or closing the window cancels, and is refused while the password is being set.
    SheetForms::onEscape(m_sheet, [this] {
        if (!m_settingPassword)
            setPasswordDone(cancelTag);
    });
}

SecurityFDESetPasswordController::~SecurityFDESetPasswordController()
{
    if (m_sheet) {
        clearPasswordFields();
        delete m_sheet.data();
    }
}

void SecurityFDESetPasswordController::setPasswordInWindow(QWidget* window)
{
    if (!m_sheet)
        return;
    m_okButton->setEnabled(false);
    if (!m_passwordHint->validator())
        m_passwordHint->setValidator(SecurityAccountFormatter::maxLengthFormatter(kHintMaxLength, m_passwordHint));
    //: Prompt of the set-password sheet, with the user's full name
    //% "Set a password for the user “%@”:"
    m_prompt->setText(fillPlaceholders(qtTrId("Set a password for the user “%@”:"), {m_user->fullName()}));
    if (window && m_sheet->parentWidget() != window)
        m_sheet->setParent(window, m_sheet->windowFlags());
    m_sheet->setEnabled(true);
    SheetForms::begin(m_sheet, nullptr);
}

void SecurityFDESetPasswordController::setPasswordDone(int tag)
{
    if (!m_sheet || m_settingPassword)
        return;
    if (tag != okTag) {
        endSheet();
        return;
    }
    if (!validateAccountSetupControls())
        return;
    QCoro::Task<> setting = setPassword();
    Q_UNUSED(setting);
}

QCoro::Task<> SecurityFDESetPasswordController::setPassword()
{
    QPointer<SecurityFDESetPasswordController> self(this);
    const std::shared_ptr<FDEUser> user = m_user;
    const QString name = user->name();
    const QString fullName = user->fullName();
    const QString uuid = user->uuidString();
    const QString hint = m_passwordHint->text();
    // Our own buffer, wiped below; the fields' text is not ours to wipe.
    QString password = Platform::copySecret(m_newUserPassword->text());

    m_settingPassword = true;
    m_sheet->setEnabled(false);
    QFuture<int> setting = QtConcurrent::run(&setUserPassword, name, uuid, password, hint);
    const int result = co_await setting;
    if (!self) {
        Platform::wipe(password);
        co_return;
    }
    m_settingPassword = false;
    if (m_sheet)
        m_sheet->setEnabled(true);

    if (result == Platform::AdministrationLibrary::passwordSet
        || result == Platform::AdministrationLibrary::passwordAcceptedWithWarning) {
        user->setClearTextPassword(password);
        Platform::wipe(password);
        const PasswordSetHandler handler = m_passwordSetHandler;
        if (m_delegate)
            m_delegate->passwordWasSetForUser(user);
        if (handler)
            handler(user);
        if (self)
            endSheet();
        co_return;
    }
    Platform::wipe(password);

    //: Message of the alert when a password was refused, with the user's full name
    //% "The password for the account “%@” was not changed."
    OstremAlert alert{fillPlaceholders(qtTrId("The password for the account “%@” was not changed."), {fullName}),
                      informativeText(result),
                      //: Button
                      //% "OK"
                      {qtTrId("OK")}};
    QCoro::Task<int> asking = OstremAlertPresenter::shared().runModal(std::move(alert));
    co_await asking;
    if (!self || !m_sheet)
        co_return;
    clearPasswordFields();
    m_newUserPassword->setFocus();
}

void SecurityFDESetPasswordController::textFieldDidChange(QLineEdit* field)
{
    if (field != m_newUserPassword && field != m_newUserPasswordVerify)
        return;
    _resetWarningSign();
    _checkOKButton();
}

bool SecurityFDESetPasswordController::validateAccountSetupControls()
{
    if (!m_sheet)
        return false;
    const bool firstEmpty = m_newUserPassword->text().isEmpty();
    const bool secondEmpty = m_newUserPasswordVerify->text().isEmpty();
    QLineEdit* warningField = nullptr;
    if (!firstEmpty && secondEmpty) {
        warningField = m_newUserPasswordVerify;
    } else if (m_newUserPassword->text() == m_newUserPasswordVerify->text()) {
        return true;
    } else {
        clearPasswordFields();
        warningField = m_newUserPassword;
    }
    _showWarningForField(warningField);
    return false;
}

void SecurityFDESetPasswordController::_checkOKButton()
{
    m_okButton->setEnabled(!m_newUserPassword->text().isEmpty() && !m_newUserPasswordVerify->text().isEmpty());
}

void SecurityFDESetPasswordController::_showWarningForField(QLineEdit* field)
{
    //: Warning of the set-password sheet
    //% "The passwords do not match."
    m_passwordWarn->setText(qtTrId("The passwords do not match."));
    (field == m_newUserPassword ? m_newUserPasswordWarning : m_newUserPasswordVerifyWarning)->setVisible(true);
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

void SecurityFDESetPasswordController::_resetWarningSign()
{
    m_newUserPasswordWarning->setVisible(false);
    m_newUserPasswordVerifyWarning->setVisible(false);
    m_passwordWarn->clear();
}

void SecurityFDESetPasswordController::clearPasswordFields()
{
    m_newUserPassword->clear();
    m_newUserPasswordVerify->clear();
}

void SecurityFDESetPasswordController::endSheet()
{
    // The window the sheet was shown on may have taken it along.
    if (!m_sheet)
        return;
    clearPasswordFields();
    m_sheet->hide();
}
