/*
 * Takes the user through choosing, creating and storing a way to recover an encrypted disk.
 * startWithWindow authenticates the unlock user off the GUI thread, keeps the authenticated node
 * and picks the first page; runOk then acts on the page in view and runs usersStep or finishup
 * once a recovery option is settled. Work that can block runs on worker threads that get their own
 * copies, and each coroutine checks that the controller still exists when it resumes. m_busy keeps
 * Continue, Back and Cancel from overlapping. Every ending of the sheet goes through
 * endRestartSheet, which wipes the recovery key and the credentials.
 */
#include "ZVFSFDERecoveryController.h"

#include "Support/PreferenceValue.h"

#include "FDEMultiUserTableDatasource.h"
#include "OstremAlertPresenter.h"
#include "SentivaPrefDebugLog.h"
#include "ZVFSController.h"
#include "Support/AccountsUtilities.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"

#include "Platform/CloudIdentity.h"
#include "Platform/ConfigurationProfiles.h"
#include "Platform/Defaults.h"
#include "Platform/DeviceFacts.h"
#include "Platform/DirectoryService.h"
#include "Platform/Platform.h"
#include "Platform/Secret.h"
#include "Platform/Workspace.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

const QString kSecurityDomain = QStringLiteral("com.orvane.preference.security");
// Set to "1" when the cloud account is chosen as the recovery, and cleared with an empty QVariant
// when the user keeps a personal key or the account turns out to have no identity set.
const QString kRecoveryKeySentKey = QStringLiteral("RecoveryKeySentToOrvane");
const QString kNimbraSettingsURL =
    QStringLiteral("x-orvane.zemvar:com.orvane.zemvar.OrvaneIDSettings?EnableFDEFlow");

QString where(const char* file, int line)
{
    return QStringLiteral("%1:%2").arg(QLatin1String(file)).arg(line);
}

void logDirectoryError(const Platform::Error& error, int line)
{
    qCWarning(lcSystem).noquote()
        << QStringLiteral("### Error:%1 File:%2 Line:%3").arg(error.code).arg(QLatin1String(__FILE__)).arg(line);
}

void synchronize(const QString& domain)
{
    Platform::defaults().synchronize(domain, Platform::Defaults::Scope{});
}

} // namespace

std::unique_ptr<ZVFSFDERecoveryController> ZVFSFDERecoveryController::create()
{
    // The constructor is private, so std::make_unique cannot reach it and the object is created
    // with new.
    std::unique_ptr<ZVFSFDERecoveryController> controller(new ZVFSFDERecoveryController);
    if (!controller->isLoaded()) {
        qCWarning(lcSystem).noquote() << "*** Failed to load FDERecovery interface file.";
        return nullptr;
    }
    return controller;
}

ZVFSFDERecoveryController::~ZVFSFDERecoveryController()
{
    // Covers a controller destroyed without its sheet having ended; after endRestartSheet both
    // calls find nothing left to wipe.
    wipeRecoveryKey();
    wipeCredentials();
}

// ---- start -----------------------------------------------------------------------------------

QCoro::Task<> ZVFSFDERecoveryController::startWithWindow(QWindow* window, Credentials unlockCredentials)
{
    // The controller can be destroyed while a co_await is pending. The QPointer then turns null,
    // and no member may be touched after a resume until it has been checked.
    QPointer<ZVFSFDERecoveryController> self(this);
    Platform::wipe(m_startCredentials.password);
    // QString copies share one buffer until written to, so the password is duplicated with
    // copySecret: the worker below wipes its own string while this one stays for later steps.
    m_startCredentials = {unlockCredentials.name, Platform::copySecret(unlockCredentials.password),
                          unlockCredentials.guid};
    struct Opened {
        std::shared_ptr<Platform::DirectoryNode> node;
        std::optional<Platform::Error> error;
        int recoveryTypes = 0;
    };
    QFuture<Opened> opening = QtConcurrent::run(
        [name = unlockCredentials.name, password = std::move(unlockCredentials.password)]() mutable {
            Opened out;
            Platform::Error error;
            out.node = Platform::directory().openLocalNode(&error);
            if (!out.node)
                out.error = error;
            else
                out.error = out.node->authenticate(name, password);
            // The password is wiped as soon as authentication has answered, whether it was
            // accepted or not, and also when the node never opened. The recovery types are asked
            // for only on an authenticated node.
            Platform::wipe(password);
            if (!out.error)
                out.recoveryTypes = out.node->recoveryTypeMask();
            return out;
        });
    Opened opened = co_await opening;
    if (!self)
        co_return;
    if (opened.error) {
        qCWarning(lcSystem).noquote() << opened.error->description();
        m_node.reset();
        const OstremAlert alert = OstremAlert::fromError(*opened.error);
        co_await OstremAlertPresenter::shared().runModal(alert);
        co_return;
    }
    // The node stays authenticated for the life of the sheet, so creating a key or setting up
    // recovery later needs no second password check.
    m_node = std::move(opened.node);
    m_hostWindow = window;
    m_backButton->setEnabled(false);
    // The mask is tested for one bit, so other recovery types may be set beside it. With the
    // institutional bit the choice page is skipped and Continue is on at once, since nothing has
    // to be picked there.
    if (opened.recoveryTypes & Platform::DirectoryNode::institutionalRecoveryAvailable) {
        addFDESheetView(m_institutionalRecoveryKeyView, false);
        m_continueButton->setEnabled(true);
    } else {
        configureControls();
        addFDESheetView(m_recoveryRadioButtonsView, false);
        if (m_preselectNimbraRadio) {
            setMatrixSelection(0);
            m_continueButton->setEnabled(true);
            m_preselectNimbraRadio = false;
        }
    }
    beginSheet(window);
}

void ZVFSFDERecoveryController::configureControls()
{
    m_backButton->setEnabled(false);
    m_continueButton->setEnabled(false);
    // Row -1 means no selection. Continue stays off with it until storeRecovPassToggle runs or one
    // of the branches below selects a row itself.
    setMatrixSelection(-1);
    m_recoveryRadioButtonsViewMatrix->setEnabled(true);
    QRadioButton* row0 = matrixRow(0);
    QRadioButton* row1 = matrixRow(1);
    if (m_redirectLocation) {
        //% "Store your recovery key."
        m_recoveryRadioButtonsViewTitle->setText(qtTrId("Store your recovery key."));
        //% "Your recovery key will be stored at “%@”. If you lose your recovery key, contact your administrator to retrieve it from the above location."
        m_recoveryRadioButtonsViewBody->setText(fillPlaceholders(
            qtTrId("Your recovery key will be stored at “%@”. If you lose your recovery key, contact your administrator to retrieve it from the above location."),
            {*m_redirectLocation}));
        //% "Store your recovery key at above location"
        row0->setText(qtTrId("Store your recovery key at above location"));
        //% "Do not store the recovery key"
        row1->setText(qtTrId("Do not store the recovery key"));
        // With an escrow location the answer is fixed: row 1 is shown but disabled, row 0 is
        // selected and Continue is on. The return also keeps the serial number check below from
        // switching the selection to row 1.
        row1->setEnabled(false);
        setMatrixSelection(0);
        m_continueButton->setEnabled(true);
        return;
    }
    //% "Create a recovery key and do not use my Nimbra account"
    row1->setText(qtTrId("Create a recovery key and do not use my Nimbra account"));
    row1->setEnabled(true);
    if (m_nimbraID) {
        //% "Your Nimbra account “%@” can be used to unlock your disk and reset your password if you forget it."
        m_recoveryRadioButtonsViewTitle->setText(fillPlaceholders(
            qtTrId("Your Nimbra account “%@” can be used to unlock your disk and reset your password if you forget it."),
            {*m_nimbraID}));
        //% "If you do not want to allow your Nimbra account to reset your password, you can create a recovery key and store it in a safe place to unlock your disk."
        m_recoveryRadioButtonsViewBody->setText(qtTrId("If you do not want to allow your Nimbra account to reset your password, you can create a recovery key and store it in a safe place to unlock your disk."));
        //% "Allow my Nimbra account to unlock my disk"
        row0->setText(qtTrId("Allow my Nimbra account to unlock my disk"));
    } else {
        //% "Your Nimbra account can be used to unlock your disk and reset your password if you forget it."
        m_recoveryRadioButtonsViewTitle->setText(qtTrId("Your Nimbra account can be used to unlock your disk and reset your password if you forget it."));
        //% "If you do not want to use an Nimbra account, you can create a recovery key and store it in a safe place to reset your password."
        m_recoveryRadioButtonsViewBody->setText(qtTrId("If you do not want to use an Nimbra account, you can create a recovery key and store it in a safe place to reset your password."));
        //% "Set up my Nimbra account to reset my password"
        row0->setText(qtTrId("Set up my Nimbra account to reset my password"));
    }
    // Without a plausible serial number the cloud account is not offered: row 1, the recovery key,
    // is selected and the whole matrix is locked. Continue has to be enabled here, because no
    // click on a locked row can do it.
    if (!_hasValidSerialNumber()) {
        setMatrixSelection(1);
        m_recoveryRadioButtonsViewMatrix->setEnabled(false);
        m_continueButton->setEnabled(true);
    }
}

bool ZVFSFDERecoveryController::isValidSerialNumber(const QString& serial)
{
    // The length test alone would let placeholders through: "SYSTEM-001" has 10 characters and is
    // turned down only by the word test. An empty string fails on length.
    return serial.size() >= 10 && serial.size() <= 12 && !serial.contains(QLatin1String("system"), Qt::CaseInsensitive)
        && !serial.contains(QLatin1String("serial"), Qt::CaseInsensitive);
}

bool ZVFSFDERecoveryController::_hasValidSerialNumber()
{
    // A serial number that cannot be read becomes an empty string and so counts as invalid.
    return isValidSerialNumber(storedText(Platform::deviceFacts().fact(QStringLiteral("SerialNumber"))).value_or(QString()));
}

void ZVFSFDERecoveryController::storeRecovPassToggle()
{
    // Either row is a complete answer, so the selected one is not looked at here; runOk reads it
    // when Continue is pressed.
    m_continueButton->setEnabled(true);
}

// ---- Continue --------------------------------------------------------------------------------

void ZVFSFDERecoveryController::ok()
{
    // A QCoro task starts running when it is called, so m_busy is already set when this returns
    // and a second click finds it. The returned task is not kept; the coroutine goes on without
    // it.
    if (!m_busy)
        runOk();
}

QCoro::Task<> ZVFSFDERecoveryController::runOk()
{
    QPointer<ZVFSFDERecoveryController> self(this);
    m_busy = true;
    m_continueButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    // The page is remembered because the steps below replace m_currentFDESheetView. It decides
    // which step runs, and the end of this method compares it with the page then in view.
    QWidget* page = m_currentFDESheetView;
    m_helpButton->show();
    // The page is put on the history before its step runs, so Back returns to it from whatever
    // page the step shows next.
    m_viewHistory.append(page);
    m_backButton->setEnabled(true);
    bool proceed = true;
    if (page == m_recoveryRadioButtonsView && !m_redirectLocation) {
        const int row = selectedMatrixRow();
        // Row 1 creates a key and shows it, leaving m_recoveryOption for the next Continue. Row 0
        // goes one of two ways: without a known account the sheet ends and the account settings
        // open, with one the account becomes the recovery option.
        if (row == 1) {
            proceed = co_await _createRecoveryKey();
            if (self && proceed)
                addFDESheetView(m_recoveryKeyView, true);
        } else if (!m_nimbraID) {
            endRestartSheet();
            Platform::workspace().openUrl(kNimbraSettingsURL);
            tellClosed();
        } else {
            m_recoveryOption = nimbraAccount;
            // Written before the account's recovery has been set up; finishup takes it back if the
            // account yields no identity set.
            Platform::defaults().setValue(kSecurityDomain, kRecoveryKeySentKey, QStringLiteral("1"));
            synchronize(kSecurityDomain);
            co_await usersStep();
        }
    } else if (page == m_recoveryRadioButtonsView) {
        // The key is created as for row 1 but its page is skipped, because finishup sends the key
        // to the escrow location. The option is set only after the key exists.
        proceed = co_await _createRecoveryKey();
        if (self && proceed) {
            m_recoveryOption = redirect;
            co_await usersStep();
        }
    } else if (page == m_recoveryKeyView) {
        Platform::defaults().setValue(kSecurityDomain, kRecoveryKeySentKey, QVariant());
        m_recoveryOption = personalKey;
        synchronize(kSecurityDomain);
        co_await usersStep();
        m_helpButton->hide();
    } else if (page == m_institutionalRecoveryKeyView) {
        m_recoveryOption = institutional;
        co_await usersStep();
    } else if (page == m_multiUsersView) {
        // The unlock user, who holds a token, authorizes the tokens of the users enabled here.
        FDEMultiUserTableDatasource* table = m_multiUsersDataSource;
        std::optional<QString> name;
        std::optional<QString> password;
        // Name and password are handed over together or not at all. The table gets its own copy of
        // the password, and the original stays in m_startCredentials until wipeCredentials.
        if (!m_startCredentials.name.isEmpty() && !m_startCredentials.password.isEmpty()) {
            name = m_startCredentials.name;
            password = Platform::copySecret(m_startCredentials.password);
        }
        // A missing table counts as a refusal, just like false from the call: proceed ends up
        // false and the sheet is cancelled below.
        proceed = table && co_await table->enableUsersAllowEscape(true, std::move(name), std::move(password));
        if (self && proceed) {
            co_await finishup();
            if (self)
                m_helpButton->hide();
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    // The page went while the step ran: the sheet is answered as Cancel, unless the step handed
    // the request on to the engine (the finish under way).
    if (!proceed || (wasWithdrawn() && m_spinner->isHidden())) {
        // runCancel sets m_busy again and emits settled itself, so this path returns without
        // emitting it a second time.
        co_await runCancel();
        co_return;
    }
    // A finish under way keeps both buttons off until the engine ends the sheet.
    if (m_recoveryHostSheet->isVisible() && !m_spinner->isVisible()) {
        // Cancel comes back whenever the sheet is still up. Continue comes back only if the step
        // brought up another page.
        m_cancelButton->setEnabled(true);
        if (m_currentFDESheetView != page)
            m_continueButton->setEnabled(true);
    }
    emit settled();
}

QCoro::Task<> ZVFSFDERecoveryController::usersStep()
{
    // The reload has to come first, since the data source tested next tells whether there are
    // users to choose. With one, the step stops at the users page and the next Continue calls
    // finishup; without one, finishup runs right away.
    reloadMultiUserTableView();
    if (m_multiUsersDataSource) {
        addFDESheetView(m_multiUsersView, true);
        if (m_recoveryOption == personalKey || m_recoveryOption == nimbraAccount)
            m_helpButton->hide();
        co_return;
    }
    co_await finishup();
}

QCoro::Task<bool> ZVFSFDERecoveryController::_createRecoveryKey()
{
    QPointer<ZVFSFDERecoveryController> self(this);
    // The worker holds its own reference, so the node outlives a wipeCredentials or the
    // controller's destruction while the key is being created.
    std::shared_ptr<Platform::DirectoryNode> node = m_node;
    struct Created {
        std::optional<QString> key;
        Platform::Error error;
    };
    QFuture<Created> creating = QtConcurrent::run([node] {
        Created out;
        if (node)
            out.key = node->createPersonalRecoveryKey(&out.error);
        else
            out.error = {QString::fromLatin1(Platform::DirectoryNode::errorDomain),
                         Platform::DirectoryNode::notAuthorized, QStringLiteral("the directory node is not open")};
        return out;
    });
    Created created = co_await creating;
    if (!self) {
        // The key arrived after the controller had gone. Nobody is left to show or store it, so it
        // is wiped here instead of being dropped as readable text.
        if (created.key)
            Platform::wipe(*created.key);
        co_return false;
    }
    if (!created.key) {
        qCWarning(lcSystem).noquote() << created.error.description();
        // After a failure the node is given up and false is returned once the alert is closed;
        // runOk answers that by cancelling the sheet.
        m_node.reset();
        const OstremAlert alert = OstremAlert::fromError(created.error);
        co_await OstremAlertPresenter::shared().runModal(alert);
        co_return false;
    }
    // The user may have gone Back and asked for a key again, so the earlier key and its label are
    // cleared before the new one is taken in.
    wipeRecoveryKey();
    m_recoveryKey = std::move(*created.key);
    QFont font = m_recoveryKeyText->font();
    font.setBold(true);
    font.setPointSize(16);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    m_recoveryKeyText->setFont(font);
    m_recoveryKeyText->setForegroundRole(QPalette::WindowText);
    m_recoveryKeyText->setText(m_recoveryKey);
    // This sheet added recovery users: Cancel takes them away again.
    Platform::wipe(m_unlockUserPassword);
    // Until a key has been created these three are empty. A Cancel before that passes empty values
    // to removeRecoveryKeysForGUID, which returns before it opens the directory.
    m_unlockUserGUID = m_startCredentials.guid;
    m_unlockUserName = m_startCredentials.name;
    m_unlockUserPassword = Platform::copySecret(m_startCredentials.password);
    co_return true;
}

QCoro::Task<> ZVFSFDERecoveryController::finishup()
{
    QPointer<ZVFSFDERecoveryController> self(this);
    struct Stored {
        std::optional<Platform::Error> error;
        std::optional<OstremAlert> alert;  // a failure told without a platform error
        bool forgetSentKey = false;
    };
    Stored stored;
    const RecoveryOption option = m_recoveryOption;
    // A personal key needs no storing step: the node created it earlier and the user has seen it.
    // The other three options still have to be written somewhere, and that can fail.
    if (option == redirect || option == institutional || option == nimbraAccount) {
        // Everything the worker needs is captured by value, so it never reads members that the GUI
        // thread may change or destroy. The lambda is mutable so that it can wipe its copy of the
        // key.
        QFuture<Stored> storing = QtConcurrent::run([option, node = m_node, key = Platform::copySecret(m_recoveryKey),
                                                     location = m_redirectLocation.value_or(QString())]() mutable {
            Stored out;
            // Escrow comes before the node check because it goes through the configuration
            // profiles and needs no node. On failure both error and alert are set, and the alert
            // is the one shown.
            if (option == redirect) {
                out.error = Platform::configurationProfiles().escrowRecoveryKey(key, location);
                if (out.error) {
                    //% "Recovery Key Storage Failed"
                    const QString message = qtTrId("Recovery Key Storage Failed");
                    //% "An error occurred while trying to store the recovery key. The disk will not be encrypted."
                    out.alert = OstremAlert::withOK(
                        message, qtTrId("An error occurred while trying to store the recovery key. The disk will not be encrypted."));
                }
            } else if (!node) {
                out.error = Platform::Error{QString::fromLatin1(Platform::DirectoryNode::errorDomain),
                                            Platform::DirectoryNode::notAuthorized,
                                            QStringLiteral("the directory node is not open")};
            } else if (option == institutional) {
                out.error = node->setUpInstitutionalRecovery();
                if (out.error)
                    qCWarning(lcSystem).noquote() << out.error->description();
            } else {
                // Looking up the account can wait on the account store, which is one reason this
                // runs off the GUI thread. Without an account the person ID is empty.
                const std::optional<Platform::Account> account = AccountsUtilities::nimbraAccount();
                const QString personID =
                    account ? account->property(QStringLiteral("personID")).toString() : QString();
                std::optional<Platform::Error> setError;
                // The call has three outcomes: an error, which is reported as it is; neither an
                // error nor a set, which gets an alert of its own; or a set, from which the disk
                // encryption identity is taken and given to the node.
                const std::optional<Platform::CloudIdentity::IdentitySet> set =
                    Platform::cloudIdentity().createIdentitySet(personID, &setError);
                if (setError) {
                    qCWarning(lcSystem).noquote() << QStringLiteral("*** Wrapping Recovery blob has failed %1 (%2)")
                                                         .arg(setError->description(), where(__FILE__, __LINE__));
                    out.error = setError;
                } else if (!set) {
                    // Nothing to unlock the disk with: the cloud account cannot be its recovery.
                    qCWarning(lcSystem).noquote()
                        << QStringLiteral("*** identitySet is NULL (%1)").arg(where(__FILE__, __LINE__));
                    //% "Your Nimbra account couldn’t be set up to unlock your disk."
                    const QString message = qtTrId("Your Nimbra account couldn’t be set up to unlock your disk.");
                    //% "The disk will not be encrypted."
                    out.alert = OstremAlert::withOK(message, qtTrId("The disk will not be encrypted."));
                    // runOk marked the key as sent when the account was chosen, and the GUI thread
                    // clears that mark once this worker is done.
                    out.forgetSentKey = true;
                } else {
                    Platform::Error identityError;
                    const std::optional<QString> identity = Platform::cloudIdentity().currentIdentity(
                        *set, Platform::CloudIdentity::kDiskEncryptionService, &identityError);
                    out.error = identity ? node->setUpCloudRecovery(*identity) : identityError;
                }
            }
            Platform::wipe(key);
            return out;
        });
        stored = co_await storing;
        if (!self)
            co_return;
    }
    if (stored.error || stored.alert) {
        if (stored.forgetSentKey) {
            Platform::defaults().setValue(kSecurityDomain, kRecoveryKeySentKey, QVariant());
            synchronize(kSecurityDomain);
        }
        // The sheet goes before the alert appears, and the engine is told only after the alert is
        // closed. The alert is built from the local result, so it does not depend on what
        // endRestartSheet wipes.
        endRestartSheet();
        const OstremAlert alert = stored.alert ? *stored.alert : OstremAlert::fromError(*stored.error);
        co_await OstremAlertPresenter::shared().runModal(alert);
        if (self)
            tellClosed();
        co_return;
    }
    synchronize(QStringLiteral("com.orvane.universalaccess"));
    // The visible spinner is the mark of a finish under way: runOk reads it to leave the buttons
    // off and not to cancel a withdrawn page. It must be shown before the delegate is called,
    // since endRestartSheet hides it again.
    m_spinner->show();
    m_continueButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    if (ZVFSController* delegate = m_delegate)
        delegate->recoveryUIFinished();
}

// ---- Back, Cancel, the end -------------------------------------------------------------------

void ZVFSFDERecoveryController::back()
{
    if (m_busy || m_viewHistory.isEmpty())
        return;
    // Takes off what runOk put on. From the users page with the choice and key pages on the
    // history, the first Back shows the key page and leaves one entry; the second shows the choice
    // page and disables Back.
    QWidget* page = m_viewHistory.takeLast();
    m_helpButton->setVisible(page != m_multiUsersView);
    if (m_viewHistory.isEmpty())
        m_backButton->setEnabled(false);
    //% "Continue"
    m_continueButton->setText(qtTrId("Continue"));
    // The choice page needs a selected row before Continue may be used; the other pages can be
    // continued from as they are.
    m_continueButton->setEnabled(page != m_recoveryRadioButtonsView || selectedMatrixRow() >= 0);
    addFDESheetView(page, true);
}

void ZVFSFDERecoveryController::cancel()
{
    if (!m_busy)
        runCancel();
}

QCoro::Task<> ZVFSFDERecoveryController::runCancel()
{
    QPointer<ZVFSFDERecoveryController> self(this);
    m_busy = true;
    m_continueButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    QString password = Platform::copySecret(m_unlockUserPassword);
    // The result is not looked at: the sheet closes whether or not recovery users were removed.
    // This comes before endRestartSheet, which clears the unlock user's name, UUID and password.
    co_await removeRecoveryKeysForGUID(m_unlockUserGUID, m_unlockUserName, std::move(password));
    if (!self)
        co_return;
    m_busy = false;
    endRestartSheet();
    tellClosed();
    emit settled();
}

void ZVFSFDERecoveryController::endRestartSheet()
{
    m_continueButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    //% "Continue"
    m_continueButton->setText(qtTrId("Continue"));
    // Hiding the spinner also tells runOk that no finish is under way any more.
    m_spinner->hide();
    wipeRecoveryKey();
    wipeCredentials();
    orderOutSheet();
}

void ZVFSFDERecoveryController::wipeCredentials()
{
    m_node.reset();
    // Clearing or replacing a QString only lets go of its buffer, so each password is wiped first.
    // The order matters: after the assignment below there would be nothing left to wipe.
    Platform::wipe(m_startCredentials.password);
    m_startCredentials = {};
    Platform::wipe(m_unlockUserPassword);
    m_unlockUserPassword.clear();
    m_unlockUserGUID.clear();
    m_unlockUserName.clear();
}

void ZVFSFDERecoveryController::wipeRecoveryKey()
{
    Platform::wipe(m_recoveryKey);
    m_recoveryKey.clear();
    // create() drops a controller whose form did not load, and its destructor comes through here
    // too, so the label is checked first.
    if (m_recoveryKeyText)
        m_recoveryKeyText->clear();
}

void ZVFSFDERecoveryController::tellClosed()
{
    if (ZVFSController* delegate = m_delegate)
        delegate->recoveryUIClosed();
}

// ---- class operations ------------------------------------------------------------------------

std::optional<QString> ZVFSFDERecoveryController::nimbraAccountName()
{
    const std::optional<Platform::Account> account = AccountsUtilities::nimbraAccount();
    if (!account)
        return std::nullopt;
    return account->username;
}

QCoro::Task<bool> ZVFSFDERecoveryController::removeRecoveryKeysForGUID(QString guid, QString name, QString password)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("removeRecoveryKeys"));
    // Only the first missing value is logged, in the order UUID, password, name: with both UUID
    // and name empty, the log speaks of the UUID.
    const char* missing = guid.isEmpty() ? "missing unlock UUID"
        : password.isEmpty()             ? "missing unlock passData"
        : name.isEmpty()                 ? "missing unlock user name"
                                         : nullptr;
    if (missing) {
        qCWarning(lcSystem).noquote()
            << QStringLiteral("### (%1) %2").arg(where(__FILE__, __LINE__), QLatin1String(missing));
        Platform::wipe(password);
        co_return false;
    }
    struct Removal {
        std::optional<Platform::Error> nodeError;  // the node could not be opened or authenticated
        QList<Platform::Error> callErrors;
    };
    // Opens and authenticates a node of its own instead of using the sheet's, as this is a static
    // method and may run without a controller. The arguments come by value because references
    // could dangle once the coroutine is suspended.
    QFuture<Removal> removing = QtConcurrent::run([guid, name, password = std::move(password)]() mutable {
        Removal out;
        Platform::Error openError;
        const std::shared_ptr<Platform::DirectoryNode> node = Platform::directory().openLocalNode(&openError);
        if (!node) {
            logDirectoryError(openError, __LINE__);
            out.nodeError = openError;
        } else if (std::optional<Platform::Error> denied = node->authenticate(name, password)) {
            logDirectoryError(*denied, __LINE__);
            out.nodeError = denied;
        } else {
            // A failed removal does not stop the loop. Its error is collected and the remaining
            // recovery users are still tried.
            for (const Platform::RecoveryUser& user : Platform::kRecoveryUsers) {
                QVariantMap payload{{QStringLiteral("UUID"), QString::fromLatin1(user.uuid)}};
                if (user.externalUUID)
                    payload.insert(QStringLiteral("External UUID"), QString::fromLatin1(user.externalUUID));
                SENTIVA_DEBUG_LOG(QStringLiteral("removing recovery user %1").arg(QString::fromLatin1(user.uuid)));
                if (std::optional<Platform::Error> failed =
                        node->customCall(Platform::DirectoryNode::kSecureTokenRemoveRecovery, payload)) {
                    logDirectoryError(*failed, __LINE__);
                    out.callErrors.append(*failed);
                }
            }
        }
        Platform::wipe(password);
        return out;
    });
    const Removal removal = co_await removing;
    // If the node failed, no removal was tried and this is the only alert. True is still returned,
    // since it says only that all three values were present.
    if (removal.nodeError) {
        const OstremAlert alert = OstremAlert::fromError(*removal.nodeError);
        co_await OstremAlertPresenter::shared().runModal(alert);
        co_return true;
    }
    // Each alert is awaited before the next one is shown, so two failed removals give two alerts
    // in turn.
    for (const Platform::Error& error : removal.callErrors) {
        const OstremAlert alert = OstremAlert::fromError(error);
        co_await OstremAlertPresenter::shared().runModal(alert);
    }
    co_return true;
}
