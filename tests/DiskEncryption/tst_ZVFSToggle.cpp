#include "PoolGate.h"
#include "TestEngine.h"
#include "TestMachine.h"

#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/FDEUserRow.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/ZVFSController.h"
#include "DiskEncryption/ZVFSFDERecoveryController.h"

#include "Platform/DiskManagement.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedAnalyticsEvents.h"
#include "Platform/Simulated/SimulatedConfigurationProfiles.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedRecoveryKeyStore.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <tuple>

namespace {

constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers
using Kind = Platform::RecoveryUser::Kind;
using Encryption = Simulated::SimulatedDiskEncryptionService;

// A machine whose administrator ada holds the disk's token, a device with a serial number, and
// the engine with its volume objects, a window for its sheets and ada lent to it.
struct Fixture {
    explicit Fixture(const QString& serial = u"C02XK1ABCD12"_qs)
    {
        QString error;
        auto& directory = machine.platform().directory();
        directory.addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        directory.setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error);
        machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs);
        machine.platform().deviceFacts().setFact(u"SerialNumber"_qs, serial);
        OstremAlertPresenter::shared().resetForTesting();
        window.create();
        prepareEngine(engine, &window, false);
        lend();
    }
    void lend() { engine.setUnlockCredentials(ZVFSController::UnlockCredentials{u"ada"_qs, u"right horse"_qs, {}}); }
    void toggle(bool on, bool fromNimbra = false)
    {
        engine.fdeToggle(on, fromNimbra, [this] { ++handlerCalls; });
    }
    int dovractl(const QStringList& args)
    {
        QString out;
        QString err;
        const int code = machine.dovractl(args, &out, &err);
        if (code != 0)
            qWarning() << "dovractl" << args << err;
        return code;
    }
    // Starts a turn-on and waits for the recovery sheet.
    ZVFSFDERecoveryController* startTurningOn(bool fromNimbra = false)
    {
        toggle(true, fromNimbra);
        if (!QTest::qWaitFor([this] { return sheet() && sheet()->recoveryHostSheet()->isVisible(); }, kSlow))
            return nullptr;
        return sheet();
    }
    ZVFSFDERecoveryController* sheet() const { return engine.recoveryController(); }
    bool encrypting() const
    {
        QString error;
        const auto conversion = machine.platform().diskEncryption().conversion(&error);
        return conversion && conversion->kind == Encryption::ConversionKind::encrypt;
    }
    bool decrypting() const
    {
        QString error;
        const auto conversion = machine.platform().diskEncryption().conversion(&error);
        return conversion && conversion->kind == Encryption::ConversionKind::decrypt;
    }
    QList<Kind> recoveryUsers() const { return machine.platform().directory().recoveryUsers(); }
    int events(const QString& name) const
    {
        int count = 0;
        for (const auto& event : machine.platform().analyticsEvents().events())
            count += event.name == name;
        return count;
    }
    // Starts a turn-on with sam, who cannot unlock the disk, and brings the recovery sheet to its
    // users page through a personal key.
    ZVFSFDERecoveryController* openUsersPage()
    {
        QString error;
        if (!machine.platform().directory().addUser(u"sam"_qs, u"Sam Roe"_qs, "sam pw", false, &error))
            return nullptr;
        ZVFSFDERecoveryController* sheet = startTurningOn();
        if (!sheet)
            return nullptr;
        sheet->matrixRow(1)->click();
        sheet->continueButton()->click();
        if (!QTest::qWaitFor([sheet] { return sheet->currentFDESheetView() == sheet->recoveryKeyView(); }, kSlow))
            return nullptr;
        sheet->continueButton()->click();
        if (!QTest::qWaitFor([sheet] { return sheet->currentFDESheetView() == sheet->multiUsersView(); }, kSlow))
            return nullptr;
        return sheet;
    }
    // Types the password for the user on the sheet's users page, as the user would.
    bool enterPassword(const QString& fullName, const QString& password)
    {
        FDEUserRow* row = nullptr;
        for (FDEUserRow* candidate : sheet()->recoveryHostSheet()->findChildren<FDEUserRow*>()) {
            if (candidate->user() && candidate->user()->fullName() == fullName)
                row = candidate;
        }
        if (!row)
            return false;
        row->findChild<QPushButton*>(u"enabledUserButton"_qs)->click();
        QDialog* passwordSheet = engine.userPasswordWindow();
        if (!passwordSheet)
            return false;
        QTest::keyClicks(passwordSheet->findChild<QLineEdit*>(u"userPasswordTextField"_qs), password);
        passwordSheet->findChild<QPushButton*>(u"userPasswordOKButton"_qs)->click();
        return QTest::qWaitFor([this] { return !engine.userPasswordWindow(); }, kSlow);
    }
    // Where a password or key of the request could still be held once it ended: nowhere.
    QStringList secretsLeft() const
    {
        QStringList left;
        if (engine.unlockCredentials())
            left.append(u"the engine's unlock credentials"_qs);
        for (const auto& user : engine.multiUsersTableDatasource()->lockedOutUsers()) {
            if (!user->clearTextPassword().isEmpty())
                left.append(u"the password entered for "_qs + user->name());
        }
        if (sheet() && sheet()->holdsUnlockCredentials())
            left.append(u"the recovery sheet's unlock user"_qs);
        if (sheet() && !sheet()->recoveryKeyText()->text().isEmpty())
            left.append(u"the recovery sheet's key"_qs);
        if (!engine.recoveryKeyTextForUI().isEmpty())
            left.append(u"the engine's key"_qs);
        return left;
    }
    bool holdsToken(const QString& name) const
    {
        const auto account = machine.platform().directory().account(name);
        return account && account->facts.secureToken;
    }
    static QStringList alertTexts()
    {
        QStringList texts;
        for (const OstremAlert& alert : OstremAlertPresenter::shared().shownAlerts())
            texts.append(alert.messageText + u" | "_qs + alert.informativeText);
        return texts;
    }

    mutable TestMachine machine;
    QWindow window;
    ZVFSController engine;
    int handlerCalls = 0;
};

const QString kEnableEvent = u"com.orvane.FDE.security.enable"_qs;
const QString kDisableEvent = u"com.orvane.FDE.security.disable"_qs;

} // namespace

class TestZVFSToggle : public QObject {
    Q_OBJECT

private slots:
    void init() { ZVFSController::setShared(nullptr); }

    // Turning on with a personal recovery key: the key is shown once, Back returns to the options,
    // Continue on the key page stores nothing more and encrypting starts. The handler is called
    // once when the sheet finished and once when the conversion was dispatched; the sheet ends
    // with the start result, the key wiped from it; the enable event is sent once.
    void turningOnWithAPersonalKey()
    {
        Fixture f;
        ZVFSFDERecoveryController* sheet = f.startTurningOn();
        QVERIFY(sheet);
        QCOMPARE(sheet->currentFDESheetView(), sheet->recoveryRadioButtonsView());
        QCOMPARE(sheet->recoveryRadioButtonsViewTitle()->text(),
                 u"Your Nimbra account can be used to unlock your disk and reset your password if you forget it."_qs);
        QCOMPARE(sheet->selectedMatrixRow(), -1);
        QVERIFY(!sheet->continueButton()->isEnabled());
        QCOMPARE(sheet->recoveryHostSheet()->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->recoveryHostSheet()->windowHandle()->transientParent(), &f.window);

        sheet->helpButton()->click();
        sheet->matrixRow(1)->click();
        QVERIFY(sheet->continueButton()->isEnabled());
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->currentFDESheetView(), sheet->recoveryKeyView(), kSlow);
        const QString key = sheet->recoveryKeyText()->text();
        QCOMPARE(key.size(), 29);
        // Tab reaches the key, which a screen reader reads with what it is.
        QTRY_VERIFY(QApplication::focusWidget());
        for (int presses = 0; QApplication::focusWidget() != sheet->recoveryKeyText() && presses < 10; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet->recoveryKeyText());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(sheet->recoveryKeyText());
        QCOMPARE(heard->text(QAccessible::Name), key);
        QCOMPARE(heard->text(QAccessible::Description), u"Recovery key"_qs);
        QCOMPARE(f.recoveryUsers(), QList<Kind>{Kind::personal});
        sheet->helpButton()->click();
        const QStringList actions = f.machine.platform().actions().recorded();
        QVERIFY(actions.contains(u"help anchor sentiva-fde-recovery-options in com.orvane.zemvar.help"_qs));
        QVERIFY(actions.contains(u"help anchor sentiva-fde-recovery in com.orvane.zemvar.help"_qs));

        sheet->backButton()->click();
        QCOMPARE(sheet->currentFDESheetView(), sheet->recoveryRadioButtonsView());
        QVERIFY(!sheet->backButton()->isEnabled());
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->currentFDESheetView(), sheet->recoveryKeyView(), kSlow);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(f.handlerCalls, 2);
        QVERIFY(f.encrypting());
        QVERIFY(!sheet->recoveryHostSheet()->isVisible());
        QVERIFY(!sheet->spinner()->isVisible());
        QVERIFY(sheet->recoveryKeyText()->text().isEmpty());
        QVERIFY(!f.engine.unlockCredentials());
        QCOMPARE(sheet->recoveryOption(), ZVFSFDERecoveryController::personalKey);
        QVERIFY(!Platform::defaults().value(u"com.orvane.preference.security"_qs, u"RecoveryKeySentToOrvane"_qs).isValid());
        QCOMPARE(f.machine.platform().directory().encryptionPolicyUsers(), QStringList{u"ada"_qs});
        QCOMPARE(f.events(kEnableEvent), 1);
        QVERIFY(OstremAlertPresenter::shared().shownAlerts().isEmpty());
    }

    // The recovery choices by the keys, as the pane's options go: Tab reaches the first and Space
    // chooses it; then Up and Left go to the choice drawn before, Down and Right to the one drawn
    // after, each chosen as it is reached, and none past either end.
    void theRecoveryChoicesGoByTheArrows()
    {
        Fixture f;
        ZVFSFDERecoveryController* sheet = f.startTurningOn();
        QVERIFY(sheet);
        QRadioButton* first = sheet->matrixRow(0);
        QRadioButton* second = sheet->matrixRow(1);
        QVERIFY(first->mapToGlobal(QPoint()).y() < second->mapToGlobal(QPoint()).y());
        QTRY_VERIFY(QApplication::focusWidget() && sheet->recoveryHostSheet()->isAncestorOf(QApplication::focusWidget()));
        for (int presses = 0; QApplication::focusWidget() != first && presses < 10; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Space);
        QCOMPARE(sheet->selectedMatrixRow(), 0);

        // Each key pressed, where the focus and the choice stand.
        const QList<std::tuple<Qt::Key, QRadioButton*, int>> steps{
            {Qt::Key_Up, first, 0},    {Qt::Key_Left, first, 0},   {Qt::Key_Down, second, 1}, {Qt::Key_Right, second, 1},
            {Qt::Key_Down, second, 1}, {Qt::Key_Left, first, 0},   {Qt::Key_Right, second, 1}, {Qt::Key_Up, first, 0}};
        for (const auto& [key, focused, chosen] : steps) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), focused);
            QCOMPARE(sheet->selectedMatrixRow(), chosen);
        }
    }

    // The users page: a user whose password was entered gets a token, authorized by the sheet's
    // unlock user (who holds one), and encrypting starts.
    void theUsersPageEnablesUsers()
    {
        Fixture f;
        ZVFSFDERecoveryController* sheet = f.openUsersPage();
        QVERIFY(sheet);
        QVERIFY(f.enterPassword(u"Sam Roe"_qs, u"sam pw"_qs));
        OstremAlertPresenter::shared().answerNext(0);  // "OK", should users not be added
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(Fixture::alertTexts(), QStringList());
        QVERIFY(f.holdsToken(u"sam"_qs));
        QVERIFY(f.encrypting());
        QCOMPARE(f.handlerCalls, 2);
        QCOMPARE(f.secretsLeft(), QStringList());
    }

    // No password or key outlives its request, whichever road ends it: the engine's handler
    // (a turn-off by a console user who was given a token on the way), Cancel on the users page
    // with a password entered, a validation that fails (the console user's own password read by
    // it).
    void nothingSecretOutlivesTheRequest_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("turned off") << u"turn off"_qs;
        QTest::newRow("cancelled with a password entered") << u"cancel"_qs;
        QTest::newRow("the unlock user not validated") << u"not validated"_qs;
    }
    void nothingSecretOutlivesTheRequest()
    {
        QFETCH(QString, road);
        Fixture f;
        QString error;
        auto& directory = f.machine.platform().directory();
        if (road != u"cancel") {
            // ada, at the console, cannot unlock the disk yet.
            QVERIFY(directory.setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, false, &error));
        }
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        if (road == u"turn off") {
            QVERIFY(f.machine.platform().diskEncryption().setEnabled(true, &error));
            OstremAlertPresenter::shared().answerNext(0);  // Turn Off Encryption
            f.toggle(false);
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QVERIFY(f.decrypting());
        } else if (road == u"cancel") {
            ZVFSFDERecoveryController* sheet = f.openUsersPage();
            QVERIFY(sheet);
            QVERIFY(f.enterPassword(u"Sam Roe"_qs, u"sam pw"_qs));
            sheet->cancelButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QVERIFY(f.recoveryUsers().isEmpty());
        } else {
            // sam holds the first token, and no token-holding administrator can authorize ada's.
            QVERIFY(directory.addUser(u"sam"_qs, u"Sam Roe"_qs, "sam pw", false, &error));
            QVERIFY(directory.setFlag(u"sam"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error));
            f.toggle(true);
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QCOMPARE(f.handlerCalls, 0);
        }
        QCOMPARE(f.secretsLeft(), QStringList());
    }

    // Escape on the recovery sheet while it works is refused: the sheet stays until its work is
    // done. Once it is, Escape is Cancel: the recovery users it added go and the request ends.
    void escapeWhileTheSheetWorks()
    {
        Fixture f;
        ZVFSFDERecoveryController* sheet = f.startTurningOn();
        QVERIFY(sheet);
        QDialog* dialog = sheet->recoveryHostSheet();
        sheet->matrixRow(1)->click();
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        {
            PoolGate gate;  // the key is being made while Escape is pressed
            sheet->continueButton()->click();
            QVERIFY(sheet->isBusy());
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            dialog->close();
            QVERIFY(dialog->isVisible());
        }
        QTRY_COMPARE_WITH_TIMEOUT(sheet->currentFDESheetView(), sheet->recoveryKeyView(), kSlow);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(f.recoveryUsers(), QList<Kind>{Kind::personal});

        QTRY_VERIFY(!sheet->isBusy());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QVERIFY(!dialog->isVisible());
        QVERIFY(f.recoveryUsers().isEmpty());
        QCOMPARE(f.handlerCalls, 1);
        QCOMPARE(f.secretsLeft(), QStringList());
    }

    // The options page by the device's serial number: one that does not look like one leaves
    // only the personal key, chosen, with Continue enabled.
    void theOptionsPageFollowsTheSerialNumber_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a serial number") << u"C02XK1ABCD"_qs << true;
        QTest::newRow("says serial") << u"SERIALX1234"_qs << false;
        QTest::newRow("says system") << u"sYsTeM12345"_qs << false;
        QTest::newRow("9 characters") << u"C02XK1ABC"_qs << false;
        QTest::newRow("13 characters") << u"C02XK1ABCD123"_qs << false;
    }
    void theOptionsPageFollowsTheSerialNumber()
    {
        QFETCH(QString, serial);
        QFETCH(bool, valid);
        QCOMPARE(ZVFSFDERecoveryController::isValidSerialNumber(serial), valid);
        if (QByteArray(QTest::currentDataTag()) != "says serial" && QByteArray(QTest::currentDataTag()) != "a serial number")
            return;  // the sheet itself once for each outcome
        Fixture f(serial);
        ZVFSFDERecoveryController* sheet = f.startTurningOn();
        QVERIFY(sheet);
        QCOMPARE(sheet->selectedMatrixRow(), valid ? -1 : 1);
        QCOMPARE(sheet->recoveryRadioButtonsViewMatrix()->isEnabled(), valid);
        QCOMPARE(sheet->continueButton()->isEnabled(), !valid);
    }

    // A profile's escrow location: only "store it there" can be chosen, already chosen; the key
    // goes there and encrypting starts. When the escrow fails nothing is encrypted and the sheet
    // closes with the storage alert (one handler call).
    void escrowToTheProfilesLocation()
    {
        {
            Fixture f;
            QCOMPARE(f.dovractl({u"profile"_qs, u"escrow-redirect"_qs, u"/escrow"_qs}), 0);
            ZVFSFDERecoveryController* sheet = f.startTurningOn();
            QVERIFY(sheet);
            QCOMPARE(sheet->recoveryRadioButtonsViewTitle()->text(), u"Store your recovery key."_qs);
            QVERIFY(sheet->recoveryRadioButtonsViewBody()->text().contains(u"stored at “/escrow”"_qs));
            QCOMPARE(sheet->selectedMatrixRow(), 0);
            QVERIFY(!sheet->matrixRow(1)->isEnabled());
            QVERIFY(sheet->continueButton()->isEnabled());
            QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
            sheet->continueButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QCOMPARE(sheet->recoveryOption(), ZVFSFDERecoveryController::redirect);
            QVERIFY(f.encrypting());
            QCOMPARE(f.machine.platform().configurationProfiles().escrowedKeys().size(), 1);
            QCOMPARE(f.machine.platform().configurationProfiles().escrowedKeys().first().location, u"/escrow"_qs);
        }
        Fixture failing;
        QCOMPARE(failing.dovractl({u"profile"_qs, u"escrow-redirect"_qs, u"/escrow"_qs}), 0);
        QCOMPARE(failing.dovractl({u"profile"_qs, u"escrow-fail"_qs, u"on"_qs}), 0);
        ZVFSFDERecoveryController* sheet = failing.startTurningOn();
        QVERIFY(sheet);
        OstremAlertPresenter::shared().answerNext(0);
        QSignalSpy failed(&failing.engine, &ZVFSController::requestEnded);
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kSlow);
        QCOMPARE(Fixture::alertTexts(),
                 QStringList{u"Recovery Key Storage Failed | An error occurred while trying to store the recovery key. The disk will not be encrypted."_qs});
        QCOMPARE(failing.handlerCalls, 1);
        QVERIFY(!failing.encrypting());
        QVERIFY(!sheet->recoveryHostSheet()->isVisible());
    }

    // A redirection that cannot be used ends the request with the configuration alert as a
    // sheet: no recovery sheet, no handler call.
    void aBrokenRedirectionEndsTheRequest_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no location") << QStringList{u"profile"_qs, u"escrow-redirect"_qs, u"broken"_qs}
                                     << u"A configuration error occurred. | The disk will not be encrypted."_qs;
        QTest::newRow("an error") << QStringList{u"profile"_qs, u"escrow-redirect"_qs, u"error"_qs, u"profile damaged"_qs}
                                  << u"profile damaged | "_qs;
    }
    void aBrokenRedirectionEndsTheRequest()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, alert);
        Fixture f;
        QCOMPARE(f.dovractl(command), 0);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        f.toggle(true);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(Fixture::alertTexts(), QStringList{alert});
        QVERIFY(!f.sheet());
        QCOMPARE(f.handlerCalls, 0);
    }

    // The primary cloud account: the title names it; from the cloud-account flow its row is
    // chosen; Continue sets up the cloud recovery and encrypting starts. An identity set that is
    // not made is a failure: the alert, the sent flag removed, nothing encrypted.
    void theCloudAccount()
    {
        {
            Fixture f;
            QCOMPARE(f.dovractl({u"account"_qs, u"add"_qs, u"ada@nimbra.example"_qs, u"--primary"_qs,
                                 u"--person-id"_qs, u"1234567"_qs}),
                     0);
            ZVFSFDERecoveryController* sheet = f.startTurningOn(true);
            QVERIFY(sheet);
            QCOMPARE(sheet->recoveryRadioButtonsViewTitle()->text(),
                     u"Your Nimbra account “ada@nimbra.example” can be used to unlock your disk and reset your password if you forget it."_qs);
            QCOMPARE(sheet->selectedMatrixRow(), 0);
            QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
            sheet->continueButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QCOMPARE(sheet->recoveryOption(), ZVFSFDERecoveryController::nimbraAccount);
            QCOMPARE(Platform::defaults().value(u"com.orvane.preference.security"_qs, u"RecoveryKeySentToOrvane"_qs),
                     QVariant(u"1"_qs));
            QCOMPARE(f.recoveryUsers(), QList<Kind>{Kind::cloud});
            QVERIFY(f.encrypting());
        }
        Fixture none;
        QCOMPARE(none.dovractl({u"account"_qs, u"add"_qs, u"ada@nimbra.example"_qs, u"--primary"_qs,
                                u"--person-id"_qs, u"1234567"_qs}),
                 0);
        QCOMPARE(none.dovractl({u"cloud-identity"_qs, u"none"_qs}), 0);
        ZVFSFDERecoveryController* sheet = none.startTurningOn(true);
        QVERIFY(sheet);
        OstremAlertPresenter::shared().answerNext(0);
        QSignalSpy failed(&none.engine, &ZVFSController::requestEnded);
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kSlow);
        QCOMPARE(Fixture::alertTexts(),
                 QStringList{u"Your Nimbra account couldn’t be set up to unlock your disk. | The disk will not be encrypted."_qs});
        QVERIFY(!Platform::defaults().value(u"com.orvane.preference.security"_qs, u"RecoveryKeySentToOrvane"_qs).isValid());
        QVERIFY(!none.encrypting());
        QCOMPARE(none.handlerCalls, 1);
    }

    // The cloud row without a signed-in account opens the account settings and closes the sheet.
    void theCloudRowWithoutAnAccountOpensItsSettings()
    {
        Fixture f;
        ZVFSFDERecoveryController* sheet = f.startTurningOn();
        QVERIFY(sheet);
        sheet->matrixRow(0)->click();
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QVERIFY(f.machine.platform().actions().recorded().contains(
            u"open url x-orvane.zemvar:com.orvane.zemvar.OrvaneIDSettings?EnableFDEFlow"_qs));
        QCOMPARE(f.handlerCalls, 1);
        QVERIFY(!sheet->recoveryHostSheet()->isVisible());
        QVERIFY(!f.encrypting());
    }

    // Cancel after the sheet created a personal key removes the recovery users it added.
    void cancelRemovesTheKeyTheSheetCreated()
    {
        Fixture f;
        ZVFSFDERecoveryController* sheet = f.startTurningOn();
        QVERIFY(sheet);
        sheet->matrixRow(1)->click();
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->currentFDESheetView(), sheet->recoveryKeyView(), kSlow);
        QCOMPARE(f.recoveryUsers(), QList<Kind>{Kind::personal});
        QVERIFY(sheet->cancelButton()->isEnabled());
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        sheet->cancelButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QVERIFY(f.recoveryUsers().isEmpty());
        QVERIFY(sheet->recoveryKeyText()->text().isEmpty());
        QCOMPARE(f.handlerCalls, 1);
    }

    // Users without a password stop a turn-on with an alert that names them; "Cancel" calls the
    // handler once.
    void usersWithoutPasswordsStopTurningOn_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstName");  // empty: "User 1"
        QTest::newRow("one") << 1 << u"The user “User 1” does not have a password set. All users must have passwords before Ostrem can be turned on."_qs << QString();
        QTest::newRow("two") << 2 << u"The users “User 1” and “User 2” do not have passwords set. All users must have passwords before Ostrem can be turned on."_qs << QString();
        QTest::newRow("three") << 3 << u"The users “User 1”, “User 2”, and “User 3” do not have passwords set. All users must have passwords before Ostrem can be turned on."_qs << QString();
        QTest::newRow("five") << 5 << u"The users “User 1”, “User 2”, and 3 other users do not have passwords set. All users must have passwords before Ostrem can be turned on."_qs << QString();
        // A name is shown as it stands, even where it looks like a placeholder.
        QTest::newRow("five, a name with a placeholder") << 5
            << u"The users “Al %lu”, “User 2”, and 3 other users do not have passwords set. All users must have passwords before Ostrem can be turned on."_qs
            << u"Al %lu"_qs;
    }
    void usersWithoutPasswordsStopTurningOn()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(QString, firstName);
        Fixture f;
        QString error;
        auto& directory = f.machine.platform().directory();
        for (int i = 1; i <= count; ++i) {
            const QString name = u"user%1"_qs.arg(i);
            const QString fullName = i == 1 && !firstName.isEmpty() ? firstName : u"User %1"_qs.arg(i);
            QVERIFY(directory.addUserWithoutPassword(name, fullName, false, &error));
            QVERIFY(directory.setFlag(name, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error));
        }
        OstremAlertPresenter::shared().answerNext(0);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        f.toggle(true);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        const QList<OstremAlert> alerts = OstremAlertPresenter::shared().shownAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().messageText, u"Ostrem cannot be turned on when some users do not have passwords."_qs);
        QCOMPARE(alerts.first().informativeText, text);
        QCOMPARE(alerts.first().buttons, QStringList{u"Cancel"_qs});
        QCOMPARE(f.handlerCalls, 1);
        QVERIFY(!f.sheet());
    }

    // Turning off: "Cancel" changes nothing (one handler call); confirmed, decrypting starts, the
    // recovery users and the encryption policy go, the disable event is sent and the handler is
    // called twice.
    void turningOff()
    {
        Fixture f;
        QString error;
        QVERIFY(f.machine.platform().diskEncryption().setEnabled(true, &error));
        auto& directory = f.machine.platform().directory();
        QVERIFY(directory.addRecoveryUser(Kind::personal, &error));
        QVERIFY(directory.addRecoveryUser(Kind::cloud, &error));
        QVERIFY(!directory.setEncryptionPolicy(u"ada"_qs, "right horse", true));

        OstremAlertPresenter::shared().answerNext(1);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        f.toggle(false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(f.handlerCalls, 1);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().first().buttons,
                 (QStringList{u"Turn Off Encryption"_qs, u"Cancel"_qs}));
        QCOMPARE(f.recoveryUsers().size(), 2);
        QVERIFY(!f.decrypting());

        f.handlerCalls = 0;
        f.lend();
        OstremAlertPresenter::shared().answerNext(0);
        f.toggle(false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kSlow);
        QCOMPARE(f.handlerCalls, 2);
        QVERIFY(f.decrypting());
        QVERIFY(f.recoveryUsers().isEmpty());
        QVERIFY(directory.encryptionPolicyUsers().isEmpty());
        QCOMPARE(f.events(kDisableEvent), 1);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 2);
    }

    // A decrypting start that fails shows "Ostrem Failed" with our text for a code the service
    // has no message for; the recovery users stay, no event; the handler is still called twice.
    // A removal where one call fails shows exactly one alert and the turn-off goes on.
    void turningOffFailures()
    {
        Fixture f;
        QString error;
        QVERIFY(f.machine.platform().diskEncryption().setEnabled(true, &error));
        auto& directory = f.machine.platform().directory();
        QVERIFY(directory.addRecoveryUser(Kind::personal, &error));
        QCOMPARE(f.dovractl({u"encryption"_qs, u"fail-next"_qs, u"decrypt"_qs}), 0);
        OstremAlertPresenter::shared().answerNext(0);
        OstremAlertPresenter::shared().answerNext(0);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        f.toggle(false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(Fixture::alertTexts().last(),
                 u"Ostrem Failed | Ostrem couldn’t be disabled because an unexpected error occurred while converting the disk (error -69577)."_qs);
        QCOMPARE(f.handlerCalls, 2);
        QCOMPARE(f.recoveryUsers(), QList<Kind>{Kind::personal});
        QCOMPARE(f.events(kDisableEvent), 0);
        QVERIFY(!f.decrypting());

        OstremAlertPresenter::shared().resetForTesting();
        directory.failNextRecoveryRemoval(Kind::institutional);
        f.lend();
        OstremAlertPresenter::shared().answerNext(0);
        OstremAlertPresenter::shared().answerNext(0);
        f.toggle(false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kSlow);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 2);  // the question and one failure
        QVERIFY(f.recoveryUsers().isEmpty());
        QVERIFY(f.decrypting());
        QCOMPARE(f.events(kDisableEvent), 1);
    }

    // Without a disk the turn-off calls the handler twice and starts nothing.
    void turningOffWithoutADisk()
    {
        Fixture f;
        f.engine.setDiskRef(std::nullopt);
        OstremAlertPresenter::shared().answerNext(0);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        f.toggle(false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(f.handlerCalls, 2);
        QVERIFY(!f.decrypting());
    }

    // An encrypting start that fails: "Ostrem Failed", the policy restored, no event, the sheet
    // ended; the handler was called twice. Without a disk the finish stops after one call.
    void encryptingStartFailures()
    {
        {
            Fixture f;
            QCOMPARE(f.dovractl({u"encryption"_qs, u"fail-next"_qs, u"encrypt"_qs}), 0);
            ZVFSFDERecoveryController* sheet = f.startTurningOn();
            QVERIFY(sheet);
            sheet->matrixRow(1)->click();
            sheet->continueButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(sheet->currentFDESheetView(), sheet->recoveryKeyView(), kSlow);
            OstremAlertPresenter::shared().answerNext(0);
            QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
            sheet->continueButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QCOMPARE(Fixture::alertTexts(),
                     QStringList{u"Ostrem Failed | Ostrem couldn’t be enabled because an unexpected error occurred while converting the disk (error -69577)."_qs});
            QCOMPARE(f.handlerCalls, 2);
            QVERIFY(!f.encrypting());
            QCOMPARE(f.events(kEnableEvent), 0);
            QTRY_VERIFY_WITH_TIMEOUT(f.machine.platform().directory().encryptionPolicyUsers().isEmpty(), kSlow);
            QVERIFY(!sheet->recoveryHostSheet()->isVisible());
        }
        Fixture noDisk;
        noDisk.engine.setDiskRef(std::nullopt);
        QSignalSpy stopped(&noDisk.engine, &ZVFSController::requestEnded);
        noDisk.engine.setStatusHandler([&noDisk] { ++noDisk.handlerCalls; });
        noDisk.engine.recoveryUIFinished();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kSlow);
        QCOMPARE(noDisk.handlerCalls, 1);
    }

    // The second entry: a personal key kept in the recovery-key store under the volume and the
    // serial number, or the institution's recovery when the directory offers it.
    void theSecondEntry()
    {
        {
            Fixture f;
            QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
            f.engine.defaultFDEToggle(true, [&f] { ++f.handlerCalls; });
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
            QCOMPARE(f.engine.recoveryOption(), 1);
            QVERIFY(f.machine.platform().recoveryKeyStore().key(ZVFSController::timeStamp(), u"C02XK1ABCD12"_qs));
            QCOMPARE(f.recoveryUsers(), QList<Kind>{Kind::personal});
            QVERIFY(f.encrypting());
            QCOMPARE(f.handlerCalls, 2);
        }
        Fixture institutional;
        QCOMPARE(institutional.dovractl({u"encryption"_qs, u"institutional"_qs, u"on"_qs}), 0);
        QSignalSpy done(&institutional.engine, &ZVFSController::requestEnded);
        institutional.engine.defaultFDEToggle(true, [] {});
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kSlow);
        QCOMPARE(institutional.engine.recoveryOption(), 2);
        QCOMPARE(institutional.recoveryUsers(), QList<Kind>{Kind::institutional});
        QVERIFY(institutional.encrypting());
    }
};

QTEST_MAIN(TestZVFSToggle)
#include "tst_ZVFSToggle.moc"
