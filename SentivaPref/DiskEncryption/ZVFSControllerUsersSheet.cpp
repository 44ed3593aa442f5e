// The engine's users sheet: who cannot unlock the disk yet, the password sheet that takes a
// user's password, and enabling the users whose password was entered.

#include "ZVFSController.h"

#include "FDEMultiUserTableDatasource.h"
#include "FDEUser.h"
#include "FDEUserRow.h"
#include "SecurityFDESetPasswordController.h"
#include "SentivaPrefDebugLog.h"
#include "SheetForms.h"
#include "ZVFSFDERecoveryController.h"
#include "Support/LocalizedFormat.h"
#include "Support/Localization.h"
#include "Support/Logging.h"

#include "Platform/Secret.h"
#include "Platform/SheetLook.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QString cancelTitle()
{
    //% "Cancel"
    return qtTrId("Cancel");
}

} // namespace

FDEMultiUserTableDatasource* ZVFSController::multiUsersTableDatasource() const
{
    return m_multiUsersTableDatasource;
}

// Null while no users sheet is loaded: loadMultiUsersSheet sets it and endMultiUsersSheet clears
// it before announcing the end.
QDialog* ZVFSController::multiUsersSheet() const
{
    return m_multiUsersSheet;
}

QDialog* ZVFSController::userPasswordWindow() const
{
    return m_userPasswordWindow;
}

void ZVFSController::enableUsers(StatusHandler handler)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("enableUsers"));
    runEnableUsers(std::move(handler));
}

// First step of the request: waits for the user list, chooses the prompt's wording, then has the
// unlock user validated. Success leads to showMultiUsersSheet; each failure while the controller
// still exists leads to endRequest. The handler is also stored, because finishEnableUsers reports
// a second time once users have been enabled.
QCoro::Task<> ZVFSController::runEnableUsers(StatusHandler handler)
{
    m_statusHandler = handler;
    QPointer<ZVFSController> self(this);
    FDEMultiUserTableDatasource* table = multiUsersTableDatasource();
    if (table)
        co_await table->ensureFetched();
    if (!self)
        co_return;

    // Without credentials the name stays empty, and _validateUnlockUser then refuses to start.
    const QString givenName = m_unlockCredentials ? m_unlockCredentials->name : QString();
    const FDEMultiUserTableDatasource::UserList locked = table ? table->lockedOutUsers() : FDEMultiUserTableDatasource::UserList();
    // The one user who cannot unlock the disk is the unlock user: their promotion settles it all.
    const bool settledByPromotion = locked.size() == 1 && locked.first()->name() == givenName;
    // Only a function is passed on: promote calls it when it prepares its sheet, with the full
    // name of the administrator it picked. That name is not known yet here, and no text is built
    // if no promotion is needed.
    TitleCallback title;
    if (settledByPromotion) {
        title = [fullName = locked.first()->fullName(), givenName](const QString&) {
            //% "To allow “%@” to unlock Ostrem, enter the password for “%@”."
            return fillPlaceholders(qtTrId("To allow “%@” to unlock Ostrem, enter the password for “%@”."),
                                    {fullName, givenName});
        };
    } else {
        title = [](const QString& fullName) {
            //% "To manage Ostrem accounts, enter the password for “%@”."
            return fillPlaceholders(qtTrId("To manage Ostrem accounts, enter the password for “%@”."), {fullName});
        };
    }
    // The callback may come long after this coroutine has ended, so it holds the controller weakly
    // and the handler by value.
    const bool started = _validateUnlockUser(title, [self, handler, settledByPromotion](std::optional<UnlockUser> user) {
        if (!self)
            return;
        if (!user) {
            self->endRequest();
            return;
        }
        self->showMultiUsersSheet(handler, settledByPromotion);
    });
    // A false return means the callback will never run, so the request has to be ended here or it
    // would stay open.
    if (!started)
        endRequest();
}

// Continues once the unlock user is valid: refreshes the list, reports the status, and puts up the
// sheet unless the promotion already settled everything. When the sheet is shown the request stays
// open, and enableUsersDone or finishEnableUsers ends it.
QCoro::Task<> ZVFSController::showMultiUsersSheet(StatusHandler handler, bool settledByPromotion)
{
    QPointer<ZVFSController> self(this);
    FDEMultiUserTableDatasource* table = multiUsersTableDatasource();
    if (table)
        co_await table->fetchUsers(true);
    if (!self)
        co_return;
    // Called after the fetch so that it finds the refreshed list. It is outside code and may
    // delete the controller, hence the second test of self.
    if (handler)
        handler();
    if (!self)
        co_return;
    if (settledByPromotion || !table) {
        endRequest();
        co_return;
    }
    //% "Done"
    setMultiUsersOKButtonTitle(qtTrId("Done"));
    // The handler has run since the first fetch, so the list is read again before the sheet is
    // filled from it.
    co_await table->fetchUsers(true);
    if (!self)
        co_return;
    if (!loadMultiUsersSheet()) {
        endRequest();
        co_return;
    }
    // With nobody ready to be enabled the button stays off; checkEnteredPassword turns it on after
    // the first correct password.
    m_multiUsersOKButton->setEnabled(!table->usersToEnableForFDE().isEmpty());
    reloadUsersTable();
    SheetForms::begin(m_multiUsersSheet, m_mainWindow);
}

// Returns true at once for a sheet already loaded, so its buttons and model signals are never
// connected twice. On false there is no sheet to show and the caller ends the request.
bool ZVFSController::loadMultiUsersSheet()
{
    if (m_multiUsersSheet)
        return true;
    QDialog* sheet = SheetForms::loadSheet(QStringLiteral("MultiUsersSheet.ui"), nullptr);
    if (!sheet)
        return false;
    m_multiUsersSheet = sheet;
    m_multiUsersTable = sheet->findChild<QListView*>(QStringLiteral("multiUsersTable"));
    m_multiUsersOKButton = sheet->findChild<QPushButton*>(QStringLiteral("multiUsersOKButton"));
    m_multiUsersCancelButton = sheet->findChild<QPushButton*>(QStringLiteral("multiUsersCancelButton"));
    // The table and both buttons are required, and a form without one of them is thrown away. The
    // message label further down is optional.
    if (!m_multiUsersTable || !m_multiUsersOKButton || !m_multiUsersCancelButton) {
        qCWarning(lcSystem).noquote() << "### MultiUsersSheet.ui lacks its table or buttons";
        delete sheet;
        return false;
    }
    if (auto* message = sheet->findChild<QLabel*>(QStringLiteral("multiUsersMessage"))) {
        //% "A user can unlock the disk only after entering their own password here."
        message->setText(qtTrId("A user can unlock the disk only after entering their own password here."));
    }
    m_multiUsersOKButton->setText(m_multiUsersOKButtonTitle);
    m_multiUsersCancelButton->setText(cancelTitle());
    SheetForms::prepareUserRows(m_multiUsersTable, m_multiUsersTableDatasource);
    // Tag 0 confirms and any other tag cancels; the password sheet uses the same convention.
    connect(m_multiUsersOKButton, &QPushButton::clicked, this, [this] { enableUsersDone(0); });
    connect(m_multiUsersCancelButton, &QPushButton::clicked, this, [this] { enableUsersDone(1); });
    // Escape or closing the window counts as Cancel, and is refused while the users are enabled.
    SheetForms::onEscape(sheet, [this] {
        if (m_multiUsersSheet && !m_addingUsersToFDE)
            enableUsersDone(1);
    });
    FDEMultiUserTableDatasource* table = m_multiUsersTableDatasource;
    // The sheet is the context object of these three connections, so Qt removes them when it is
    // destroyed. Otherwise each sheet loaded later would add one more reload per change.
    connect(table, &QAbstractItemModel::modelReset, sheet, [this] { reloadUsersTable(); });
    connect(table, &QAbstractItemModel::rowsRemoved, sheet, [this] { reloadUsersTable(); });
    connect(table, &QAbstractItemModel::dataChanged, sheet, [this] { reloadUsersTable(); });
    return true;
}

// The title is stored as well as applied, because it is set before the sheet exists;
// loadMultiUsersSheet then puts it on the new button.
void ZVFSController::setMultiUsersOKButtonTitle(const QString& title)
{
    m_multiUsersOKButtonTitle = title;
    if (m_multiUsersOKButton)
        m_multiUsersOKButton->setText(title);
}

// The recovery controller has a view of the users too, so both are refreshed together.
void ZVFSController::reloadUsersTable()
{
    SheetForms::reloadUserRows(m_multiUsersTable, m_multiUsersTableDatasource, this);
    if (m_recoveryController)
        m_recoveryController->reloadMultiUserTableView();
}

// Ignored when no sheet is up or the users are already being enabled, so a late click can neither
// start a second run nor close the sheet under the first. Cancel ends the request without enabling
// anyone.
void ZVFSController::enableUsersDone(int tag)
{
    if (!m_multiUsersSheet || m_addingUsersToFDE)
        return;
    if (tag != 0) {
        endMultiUsersSheet();
        endRequest();
        return;
    }
    finishEnableUsers();
}

// Enables the users while the sheet stays up but locked, then closes it, reports and ends the
// request. The flag is what makes enableUsersDone and Escape do nothing until the await is over.
QCoro::Task<> ZVFSController::finishEnableUsers()
{
    QPointer<ZVFSController> self(this);
    m_addingUsersToFDE = true;
    m_multiUsersOKButton->setEnabled(false);
    m_multiUsersCancelButton->setEnabled(false);
    // Both stay unset when there are no unlock credentials; otherwise the table gets its own
    // copies.
    std::optional<QString> name;
    std::optional<QString> password;
    if (m_unlockCredentials) {
        name = Platform::copySecret(m_unlockCredentials->name);
        password = Platform::copySecret(m_unlockCredentials->password);
    }
    co_await m_multiUsersTableDatasource->enableUsersAllowEscape(false, std::move(name), std::move(password));
    if (!self)
        co_return;
    m_addingUsersToFDE = false;
    endMultiUsersSheet();
    if (m_statusHandler)
        m_statusHandler();
    // The status handler may have deleted the controller, so self is tested once more before the
    // last call.
    if (self)
        endRequest();
}

// Closes the password sheet first, as it lies over this one. The entered passwords are cleared
// even when no users sheet is up, and a repeated call sends no second signal.
void ZVFSController::endMultiUsersSheet()
{
    endUserPasswordWindow();
    if (m_multiUsersTableDatasource)
        m_multiUsersTableDatasource->clearEnteredPasswords();
    if (QDialog* sheet = m_multiUsersSheet) {
        // Cleared before the sheet is hidden and the signal sent, so whatever those call back into
        // finds no sheet. Deletion is deferred because this can run inside a click on one of the
        // sheet's own buttons.
        m_multiUsersSheet = nullptr;
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
        emit multiUsersSheetEnded();
    }
}

// ---- the password sheet ----------------------------------------------------------------------

bool ZVFSController::loadUserPasswordWindow()
{
    if (m_userPasswordWindow)
        return true;
    // The window belongs to whichever sheet currently lists the users; enableUser has made sure
    // that there is one.
    QDialog* window = SheetForms::loadSheet(QStringLiteral("UserPasswordSheet.ui"), usersHost());
    if (!window)
        return false;
    m_userPasswordWindow = window;
    m_userPasswordIcon = window->findChild<QLabel*>(QStringLiteral("userPasswordIcon"));
    m_userPasswordName = window->findChild<QLabel*>(QStringLiteral("userPasswordName"));
    m_userPasswordType = window->findChild<QLabel*>(QStringLiteral("userPasswordType"));
    m_userPasswordOKButton = window->findChild<QPushButton*>(QStringLiteral("userPasswordOKButton"));
    m_userPasswordTextField = window->findChild<QLineEdit*>(QStringLiteral("userPasswordTextField"));
    m_userPasswordIncorrectPasswordText = window->findChild<QLabel*>(QStringLiteral("userPasswordIncorrectPasswordText"));
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("userPasswordCancelButton"));
    // Only the field and the buttons are required. The icon and the labels may be missing from the
    // form and are tested wherever they are used.
    if (!m_userPasswordOKButton || !m_userPasswordTextField || !cancel) {
        qCWarning(lcSystem).noquote() << "### UserPasswordSheet.ui lacks its field or buttons";
        delete window;
        return false;
    }
    //% "OK"
    m_userPasswordOKButton->setText(qtTrId("OK"));
    cancel->setText(cancelTitle());
    //% "Password"
    m_userPasswordTextField->setPlaceholderText(qtTrId("Password"));
    // The placeholder is the field's only label: a screen reader says it however much is typed.
    m_userPasswordTextField->setAccessibleName(m_userPasswordTextField->placeholderText());
    if (m_userPasswordIncorrectPasswordText) {
        Platform::SheetLook::markProblem(m_userPasswordIncorrectPasswordText);
        //% "The password you entered is incorrect."
        m_userPasswordIncorrectPasswordText->setText(qtTrId("The password you entered is incorrect."));
    }
    connect(m_userPasswordOKButton, &QPushButton::clicked, this, [this] { userPasswordDone(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { userPasswordDone(1); });
    SheetForms::onEscape(window, [this] {
        if (m_userPasswordWindow)
            userPasswordDone(1);
    });
    // textChanged also fires when the code clears a field that held text, not just on typing;
    // checkEnteredPassword depends on that order.
    connect(m_userPasswordTextField, &QLineEdit::textChanged, this, [this] { textFieldDidChange(); });
    return true;
}

// The users sheet comes first, then the recovery controller's sheet. Null means that no list of
// users is up, and enableUser then does nothing.
QWidget* ZVFSController::usersHost() const
{
    if (m_multiUsersSheet)
        return m_multiUsersSheet;
    return m_recoveryController ? m_recoveryController->recoveryHostSheet() : nullptr;
}

// Takes one user at a time: while a password sheet is open, further calls are ignored. Loading
// comes last in the test because it creates the window, which must not happen when an earlier
// condition fails.
void ZVFSController::enableUser(std::shared_ptr<FDEUser> user)
{
    if (!user || !usersHost() || m_userPasswordWindow || !loadUserPasswordWindow())
        return;
    m_currentlyEnablingUser = user;
    m_userPasswordTextField->clear();
    if (m_userPasswordIncorrectPasswordText)
        m_userPasswordIncorrectPasswordText->hide();
    if (m_userPasswordIcon)
        m_userPasswordIcon->setPixmap(FDEUserRow::userImage(*user));
    if (m_userPasswordName)
        m_userPasswordName->setText(user->fullName());
    if (m_userPasswordType)
        m_userPasswordType->setText(FDEUserRow::userTypeText(*user));
    // Set explicitly, because clearing a field that is already empty sends no textChanged and
    // would leave the button as it was.
    m_userPasswordOKButton->setEnabled(false);
    // Over the users sheet, the sheet now attached to the pane's window.
    SheetForms::begin(m_userPasswordWindow, nullptr);
}

// One character is enough to allow OK, and an empty field forbids it. Any change also takes back
// the message about the previous attempt.
void ZVFSController::textFieldDidChange()
{
    if (!m_userPasswordTextField)
        return;
    m_userPasswordOKButton->setEnabled(!m_userPasswordTextField->text().isEmpty());
    if (m_userPasswordIncorrectPasswordText)
        m_userPasswordIncorrectPasswordText->hide();
}

// Cancel, or a confirmation with no user set, just closes the sheet. Confirming an empty field
// does nothing and leaves the sheet open.
void ZVFSController::userPasswordDone(int tag)
{
    if (!m_userPasswordWindow)
        return;
    if (tag != 0 || !m_currentlyEnablingUser) {
        endUserPasswordWindow();
        return;
    }
    QString entered = m_userPasswordTextField->text();
    if (entered.isEmpty())
        return;
    // While the password is checked the sheet takes no second answer.
    m_userPasswordOKButton->setEnabled(false);
    // Cancel stays available during the check: it closes the sheet, and checkEnteredPassword then
    // discards its result.
    m_userPasswordTextField->setEnabled(false);
    checkEnteredPassword(m_currentlyEnablingUser, std::move(entered));
}

// Checks the password on the pool so that the interface keeps running, then stores it on the user
// or asks again. The user is held by a shared pointer because closing the sheet resets
// m_currentlyEnablingUser.
QCoro::Task<> ZVFSController::checkEnteredPassword(std::shared_ptr<FDEUser> user, QString entered)
{
    QPointer<ZVFSController> self(this);
    // The identifier is read before the job starts, so the pool thread works on its own values and
    // never touches the user object.
    QFuture<bool> checking =
        QtConcurrent::run([uuid = user->uuidString(), typed = Platform::copySecret(entered)]() mutable {
            const bool valid = FDEUser::validateUserCredentials(uuid, typed);
            Platform::wipe(typed);
            return valid;
        });
    const bool valid = co_await checking;
    // The sheet may have been cancelled meanwhile, or reopened for someone else: a result for user
    // A must not be applied while the sheet is asking for user B.
    if (!self || !m_userPasswordWindow || m_currentlyEnablingUser != user) {
        Platform::wipe(entered);
        co_return;
    }
    // Must come before setFocus below, since a disabled field cannot take the focus.
    m_userPasswordTextField->setEnabled(true);
    if (!valid) {
        Platform::wipe(entered);
        // Clearing fires textChanged, and textFieldDidChange hides the message and turns OK off.
        // The message therefore has to be shown after this line, not before.
        m_userPasswordTextField->clear();
        if (m_userPasswordIncorrectPasswordText)
            m_userPasswordIncorrectPasswordText->show();
        m_userPasswordTextField->setFocus();
        co_return;
    }
    user->setClearTextPassword(entered);
    Platform::wipe(entered);
    // One correct password is enough to allow Done. There is no such button when the password
    // sheet was opened over the recovery sheet.
    if (m_multiUsersOKButton)
        m_multiUsersOKButton->setEnabled(true);
    m_multiUsersTableDatasource->reloadData();
    endUserPasswordWindow();
}

// Forgets the user even if no window is open. The field is emptied before the deferred deletion,
// so the typed text does not wait there until the event loop gets to it.
void ZVFSController::endUserPasswordWindow()
{
    m_currentlyEnablingUser.reset();
    if (QDialog* window = m_userPasswordWindow) {
        m_userPasswordWindow = nullptr;
        if (m_userPasswordTextField)
            m_userPasswordTextField->clear();
        window->disconnect(this);
        window->hide();
        window->deleteLater();
        emit userPasswordSheetEnded();
    }
}

// ---- the set-password sheet ------------------------------------------------------------------

void ZVFSController::setPasswordForUser(std::shared_ptr<FDEUser> user)
{
    if (!user)
        return;
    // Held locally until its form is known to be loaded; a controller that fails to load is
    // dropped and the stored one stays in place.
    auto controller = std::make_unique<SecurityFDESetPasswordController>(std::move(user));
    if (!controller->isLoaded())
        return;
    controller->setDelegate(this);
    // Over the users sheet, the sheet now attached to the pane's window.
    controller->setPasswordInWindow(usersHost());
    // Storing it keeps the controller alive after this method returns, and releases the one from
    // an earlier call.
    m_setPasswordController = std::move(controller);
}

// The user is not needed, because the whole list is fetched again.
void ZVFSController::passwordWasSetForUser(std::shared_ptr<FDEUser>)
{
    refetchAfterPasswordSet();
}

// Applies the same rule for the Done button as when the sheet was opened, this time on fresh data.
// The button is tested for null because the users sheet may not be up.
QCoro::Task<> ZVFSController::refetchAfterPasswordSet()
{
    QPointer<ZVFSController> self(this);
    co_await m_multiUsersTableDatasource->fetchUsers(false);
    if (!self)
        co_return;
    if (m_multiUsersOKButton)
        m_multiUsersOKButton->setEnabled(!m_multiUsersTableDatasource->usersToEnableForFDE().isEmpty());
    reloadUsersTable();
}
