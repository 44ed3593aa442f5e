#include "LogCapture.h"
#include "TestMachine.h"

#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/FDEUser.h"
#include "DiskEncryption/FDEUserRow.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/ZVFSController.h"
#include "Security/Sections/Ostrem/Ostrem.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// What a screen reader calls the widget.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// A machine with an administrator who holds the disk's token (ada, at the console) and the
// engine of the pane, with ada lent to it and a window for its sheets.
struct Fixture {
    Fixture()
    {
        QString error;
        auto& directory = machine.platform().directory();
        directory.addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        directory.setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error);
        machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs);
        OstremAlertPresenter::shared().resetForTesting();
        window.create();
        engine.setMainWindow(&window);
    }
    void addUser(const QString& name, const QString& fullName, QByteArrayView password, bool administrator = false)
    {
        QString error;
        QVERIFY2(machine.platform().directory().addUser(name, fullName, password, administrator, &error),
                 qPrintable(error));
    }
    void lend(const QString& name, const QString& password)
    {
        engine.setUnlockCredentials(ZVFSController::UnlockCredentials{name, password, {}});
    }
    void enableUsers()
    {
        engine.enableUsers([this] { ++handlerCalls; });
    }
    bool holdsToken(const QString& name) const
    {
        for (const auto& user : Platform::administration().localUsers()) {
            if (user.record.name == name)
                return user.hasSecureToken;
        }
        return false;
    }
    QDialog* sheet() const { return engine.multiUsersSheet(); }
    // The row the users list shows for the user: one it let go of when it was read again may not
    // be deleted yet.
    FDEUserRow* row(const QString& fullName) const
    {
        const auto* list = sheet()->findChild<QListView*>(u"multiUsersTable"_qs);
        for (int i = 0; list && i < list->model()->rowCount(); ++i) {
            auto* row = qobject_cast<FDEUserRow*>(list->indexWidget(list->model()->index(i, 0)));
            if (row && row->user() && row->user()->fullName() == fullName)
                return row;
        }
        return nullptr;
    }
    template <typename T>
    T* in(QWidget* parent, const QString& name) const
    {
        return parent ? parent->findChild<T*>(name) : nullptr;
    }

    TestMachine machine;
    QWindow window;
    ZVFSController engine;
    int handlerCalls = 0;
};

} // namespace

class TestZVFSUsersSheet : public QObject {
    Q_OBJECT

private slots:
    void init() { ZVFSController::setShared(nullptr); }

    // The users sheet lists alex, who cannot unlock the disk (a screen reader hears whose button
    // it is, and the password field by its label); a wrong password keeps the password sheet with
    // its notice, the right one ticks the row, and OK gives alex a token. The handler
    // is called once after the users were read and once after they were enabled.
    void enablingAUser()
    {
        Fixture f;
        f.addUser(u"alex"_qs, u"Alex Kim"_qs, "alex pw");
        f.lend(u"ada"_qs, u"right horse"_qs);
        f.enableUsers();
        QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->isVisible(), kSlow);
        QCOMPARE(f.handlerCalls, 1);
        auto* ok = f.in<QPushButton>(f.sheet(), u"multiUsersOKButton"_qs);
        QCOMPARE(ok->text(), u"Done"_qs);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(f.sheet()->windowModality(), Qt::WindowModal);
        QCOMPARE(f.sheet()->windowHandle()->transientParent(), &f.window);

        FDEUserRow* alex = f.row(u"Alex Kim"_qs);
        QVERIFY(alex);
        auto* button = f.in<QPushButton>(alex, u"enabledUserButton"_qs);
        QCOMPARE(button->text(), u"Enable User…"_qs);
        QCOMPARE(spokenName(button), u"Enable Alex Kim…"_qs);
        QVERIFY(!f.in<QLabel>(alex, u"allGoodImage"_qs)->isVisibleTo(alex));
        button->click();

        QDialog* password = f.engine.userPasswordWindow();
        QVERIFY(password && password->isVisible());
        QCOMPARE(password->parentWidget(), f.sheet());
        QCOMPARE(f.in<QLabel>(password, u"userPasswordName"_qs)->text(), u"Alex Kim"_qs);
        QCOMPARE(f.in<QLabel>(password, u"userPasswordType"_qs)->text(), u"Standard User"_qs);
        auto* field = f.in<QLineEdit>(password, u"userPasswordTextField"_qs);
        QCOMPARE(spokenName(field), u"Password"_qs);
        auto* passwordOK = f.in<QPushButton>(password, u"userPasswordOKButton"_qs);
        auto* incorrect = f.in<QLabel>(password, u"userPasswordIncorrectPasswordText"_qs);
        QVERIFY(!passwordOK->isEnabled());
        QTest::keyClicks(field, u"wrong"_qs);
        QVERIFY(passwordOK->isEnabled());
        passwordOK->click();
        QTRY_VERIFY_WITH_TIMEOUT(incorrect->isVisible(), kSlow);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(f.engine.userPasswordWindow(), password);
        QVERIFY(f.engine.currentlyEnablingUser());

        QTest::keyClicks(field, u"alex pw"_qs);
        QVERIFY(!incorrect->isVisible());
        passwordOK->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.engine.userPasswordWindow(), kSlow);
        QVERIFY(!f.engine.currentlyEnablingUser());
        QVERIFY(ok->isEnabled());
        alex = f.row(u"Alex Kim"_qs);
        QVERIFY(f.in<QLabel>(alex, u"allGoodImage"_qs)->isVisibleTo(alex));
        QVERIFY(!f.in<QPushButton>(alex, u"enabledUserButton"_qs)->isVisibleTo(alex));

        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        ok->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.sheet(), kSlow);
        QCOMPARE(f.handlerCalls, 2);
        QVERIFY(f.holdsToken(u"alex"_qs));
        QVERIFY(f.engine.multiUsersTableDatasource()->lockedOutUsers().isEmpty());
        QCOMPARE(ended.size(), 1);
        QVERIFY(!f.engine.unlockCredentials());
    }

    // A user without a password gets "Set Password…" and the no-password warning; the button opens
    // the set-password sheet over the users sheet, and once it gave them a password the table is
    // read again and their row is ticked.
    void aUserWhosePasswordWasSet()
    {
        Fixture f;
        QString error;
        QVERIFY(f.machine.platform().directory().addUserWithoutPassword(u"kim"_qs, u"Kim Oh"_qs, false, &error));
        f.lend(u"ada"_qs, u"right horse"_qs);
        f.enableUsers();
        QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->isVisible(), kSlow);
        FDEUserRow* kim = f.row(u"Kim Oh"_qs);
        QVERIFY(kim);
        const std::shared_ptr<FDEUser> user = kim->user();
        auto* button = f.in<QPushButton>(kim, u"enabledUserButton"_qs);
        QCOMPARE(button->text(), u"Set Password…"_qs);
        QCOMPARE(spokenName(button), u"Set Password for Kim Oh…"_qs);
        QVERIFY(f.in<QLabel>(kim, u"noPasswordWarningView"_qs)->isVisibleTo(kim));
        button->click();

        auto* setPassword = f.in<QDialog>(f.sheet(), u"setPasswordSheet"_qs);
        QVERIFY(setPassword && setPassword->isVisible());
        f.in<QLineEdit>(setPassword, u"newUserPassword"_qs)->setText(u"kim pw"_qs);
        f.in<QLineEdit>(setPassword, u"newUserPasswordVerify"_qs)->setText(u"kim pw"_qs);
        f.in<QPushButton>(setPassword, u"okButton"_qs)->click();
        QTRY_VERIFY_WITH_TIMEOUT(user->hasPassword, kSlow);
        QCOMPARE(user->clearTextPassword(), u"kim pw"_qs);
        QTRY_VERIFY(f.in<QPushButton>(f.sheet(), u"multiUsersOKButton"_qs)->isEnabled());
        kim = f.row(u"Kim Oh"_qs);
        QCOMPARE(kim->user(), user);
        QVERIFY(!f.in<QLabel>(kim, u"noPasswordWarningView"_qs)->isVisibleTo(kim));
        QVERIFY(f.in<QLabel>(kim, u"allGoodImage"_qs)->isVisibleTo(kim));
    }

    // Cancel ends the sheet without enabling anyone: the handler was called once, the password
    // entered is wiped.
    void cancellingTheUsersSheet()
    {
        Fixture f;
        f.addUser(u"alex"_qs, u"Alex Kim"_qs, "alex pw");
        f.lend(u"ada"_qs, u"right horse"_qs);
        f.enableUsers();
        QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->isVisible(), kSlow);
        const std::shared_ptr<FDEUser> alex = f.row(u"Alex Kim"_qs)->user();
        alex->setClearTextPassword(u"alex pw"_qs);
        f.in<QPushButton>(f.sheet(), u"multiUsersCancelButton"_qs)->click();
        QVERIFY(!f.sheet());
        QVERIFY(alex->clearTextPassword().isEmpty());
        QTest::qWait(50);
        QCOMPARE(f.handlerCalls, 1);
        QVERIFY(!f.holdsToken(u"alex"_qs));
    }

    // The one user who cannot unlock the disk is the unlock user: the promotion sheet, titled
    // with both names, settles it; no users sheet, one handler call.
    void theUnlockUserAloneIsPromoted()
    {
        Fixture f;
        f.addUser(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        f.lend(u"kai"_qs, u"kai pw"_qs);
        auto& prompts = f.machine.platform().prompts();
        prompts.answerNextPrompt(u"Ada Lee"_qs, "right horse");
        f.enableUsers();
        QTRY_COMPARE_WITH_TIMEOUT(f.handlerCalls, 1, kSlow);
        QCOMPARE(prompts.lastTitle(), u"To allow “Kai Moe” to unlock Ostrem, enter the password for “kai”."_qs);
        QVERIFY(f.holdsToken(u"kai"_qs));
        QTest::qWait(50);
        QVERIFY(!f.sheet());
        QCOMPARE(f.handlerCalls, 1);
    }

    // An unlock user who cannot be validated: no sheet, no handler call.
    void aFailedValidationCallsNoHandler()
    {
        Fixture f;
        f.addUser(u"alex"_qs, u"Alex Kim"_qs, "alex pw");
        f.lend(u"nobody"_qs, u"pw"_qs);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        f.enableUsers();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QCOMPARE(f.handlerCalls, 0);
        QVERIFY(!f.sheet());
    }

    // The model's set-up makes the engine; its users table then tells the page that alex cannot
    // unlock the encrypted disk.
    void theModelMakesTheEngineAndFollowsItsTable()
    {
        TestMachine machine;
        QString error;
        machine.platform().directory().addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        machine.platform().directory().setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag,
                                               true, &error);
        machine.platform().directory().addUser(u"alex"_qs, u"Alex Kim"_qs, "alex pw", false, &error);
        QVERIFY(machine.platform().diskEncryption().setEnabled(true, &error));
        Ostrem ostrem;
        QTRY_VERIFY_WITH_TIMEOUT(!ostrem.isSettingUpVolmar(), kSlow);
        ZVFSController* engine = ZVFSController::shared();
        QVERIFY(engine);
        QVERIFY(engine->multiUsersTableDatasource());
        QTRY_VERIFY_WITH_TIMEOUT(ostrem.hasLockedOutUsers(), kSlow);
        QVERIFY(!ostrem.hasEmptyPasswordUsers());
    }
};

QTEST_MAIN(TestZVFSUsersSheet)
#include "tst_ZVFSUsersSheet.moc"
