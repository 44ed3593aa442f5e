// The set-password sheet over a simulated machine (its users, password policy and login stores),
// and the account-field formatter.

#include "DamagedMachine.h"
#include "LogCapture.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "DiskEncryption/FDEUser.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/SecurityAccountFormatter.h"
#include "DiskEncryption/SecurityFDESetPasswordController.h"
#include "DiskEncryption/ZVFSController.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

using Admin = Platform::AdministrationLibrary;

// A machine with Kim, who signs in without a password.
struct KimsMachine {
    // Declared before kim because members are built in this order and destroyed in reverse: the
    // user object goes first, then the machine it came from.
    TestMachine machine;
    std::shared_ptr<FDEUser> kim;

    // A failure to add Kim ends the whole run through qFatal, since no test here means anything
    // without her.
    KimsMachine()
    {
        QString error;
        if (!machine.platform().directory().addUserWithoutPassword(u"kim"_qs, u"Kim Ahlberg"_qs, false, &error))
            qFatal("cannot add kim: %s", qPrintable(error));
        // Kim's FDEUser is made from the record the administration library lists, the same source
        // a real user would come from. If the list lacked her, kim would stay null.
        for (const Admin::LocalUser& user : Platform::administration().localUsers()) {
            if (user.record.name == u"kim")
                kim = std::make_shared<FDEUser>(user);
        }
    }
    bool kimsPasswordIs(const QByteArray& password)
    {
        // Asks the directory itself, so the tests learn what was really stored and not what the
        // sheet believes.
        return machine.platform().directory().verifyPassword(u"kim"_qs, password);
    }
    // Counts from the machine's recorded actions since it was built, so a test that expects one
    // beep must not have caused another earlier.
    qsizetype beeps() { return machine.platform().actions().recorded().count(u"beep"_qs); }
};

// The sheet's widgets, by their names in the interface file.
struct Sheet {
    // The controller must have loaded its interface: the pointers are used without a check, and
    // the two warning signs are looked up inside the fields found just before them.
    explicit Sheet(const SecurityFDESetPasswordController& controller)
        : dialog(controller.setPasswordSheet()),
          password(dialog->findChild<QLineEdit*>(u"newUserPassword"_qs)),
          verify(dialog->findChild<QLineEdit*>(u"newUserPasswordVerify"_qs)),
          hint(dialog->findChild<QLineEdit*>(u"passwordHint"_qs)),
          prompt(dialog->findChild<QLabel*>(u"prompt"_qs)),
          warning(dialog->findChild<QLabel*>(u"passwordWarn"_qs)),
          ok(dialog->findChild<QPushButton*>(u"okButton"_qs)),
          cancel(dialog->findChild<QPushButton*>(u"cancelButton"_qs)),
          passwordSign(password->findChild<QAction*>(u"newUserPasswordWarning"_qs)),
          verifySign(verify->findChild<QAction*>(u"newUserPasswordVerifyWarning"_qs))
    {
    }
    // Fills the fields in one go. setText emits textChanged but not textEdited, unlike the key
    // clicks in showingAndTyping, which go through the fields as typing does.
    void enter(const QString& first, const QString& second)
    {
        password->setText(first);
        verify->setText(second);
    }
    // The field whose warning sign is on ("" for none).
    QString warnedField() const
    {
        // With both signs on, the result would be "newUserPassword,newUserPasswordVerify".
        // Comparing with a single name therefore also proves that the other sign is off.
        QStringList on;
        if (passwordSign->isVisible())
            on << password->objectName();
        if (verifySign->isVisible())
            on << verify->objectName();
        return on.join(u',');
    }

    // The order of these members matters: they are initialised as declared, whatever the
    // initialiser list says. dialog must come before the widgets found in it, and the two fields
    // before their signs.
    QDialog* dialog;
    QLineEdit* password;
    QLineEdit* verify;
    QLineEdit* hint;
    QLabel* prompt;
    QLabel* warning;
    QPushButton* ok;
    QPushButton* cancel;
    QAction* passwordSign;
    QAction* verifySign;
};

// Kim's sheet shown over a window, and whether it told that a password was set.
struct ShownSheet {
    // The handler captures this object and is set before the sheet is shown, so no password can be
    // set without being noticed in told.
    explicit ShownSheet(KimsMachine& m) : controller(m.kim), sheet(controller)
    {
        window.show();
        controller.setPasswordSetHandler([this](std::shared_ptr<FDEUser>) { told = true; });
        controller.setPasswordInWindow(&window);
    }

    // Declared first so that it is destroyed last: the sheet is shown over this window, and the
    // controller that runs the sheet goes before it.
    QWidget window;
    SecurityFDESetPasswordController controller;
    Sheet sheet;
    bool told = false;
};

// Kim's sheet takes "ab", which no readable policy of the machine lets through: no password is
// set, the sheet says so and stays, and the log says why (a line that begins with `said`).
void setsNoPassword(KimsMachine& m, const QString& said)
{
    // The caller must have spoiled the policy already. A failed check returns from this helper and
    // not from the test that called it, so the tests call it as their last step.
    ShownSheet shown(m);
    Sheet& sheet = shown.sheet;
    LogCapture log;

    // The answer is queued before the click, so the alert that reports the refusal is dismissed
    // with its first button and the sheet can carry on.
    OstremAlertPresenter::shared().answerNext(0);
    sheet.enter(u"ab"_qs, u"ab"_qs);
    sheet.ok->click();
    // The request runs on the thread pool and its result comes back through the event loop, so the
    // alert has to be waited for.
    QTRY_COMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
    QCOMPARE(OstremAlertPresenter::shared().shownAlerts().constFirst().messageText,
             u"The password for the account “Kim Ahlberg” was not changed."_qs);
    // The fields are emptied after the alert is answered, which may be later than the moment it is
    // counted above, so this is polled too.
    QTRY_VERIFY(sheet.password->text().isEmpty());
    QVERIFY(sheet.dialog->isVisible());
    QVERIFY(!shown.told);
    // Two sides of the same rule: the new password does not work, and the account is still marked
    // as having none, so nothing was half written.
    QVERIFY(!m.kimsPasswordIs("ab"));
    QVERIFY(m.machine.platform().directory().account(u"kim"_qs)->facts.emptyPassword);
    // The lines are copied out so that a failure can print all of them; one matching line among
    // others is enough to pass.
    const QStringList lines = log.messages();
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&](const QString& line) { return line.startsWith(u"cannot set the password: "_qs + said); }),
             qPrintable(lines.join(u'\n')));
}

} // namespace

// Qt runs a function once for each row its _data partner adds. The tests build a new machine each
// time, so what one row sets does not reach the next.
class TestSecurityFDESetPasswordController : public QObject {
    Q_OBJECT

private slots:
    // The presenter is shared by the whole process. Without this reset, which Qt runs before each
    // function and each row, alerts from an earlier test would upset the counts and an unused
    // answer could reach the wrong alert.
    void init() { OstremAlertPresenter::shared().resetForTesting(); }

    // The rows come in pairs around each limit: 128 and 129 for the hint, 83 and 84 for the short
    // name, 255 and 256 for the password. The last accepted length and the first refused one fix
    // the limit exactly.
    void formatterRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("formatter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const QString hex = u"hex"_qs;
        const QString ascii = u"ascii"_qs;
        QTest::newRow("128 of 128") << u"hint"_qs << QString(128, u'x') << true;
        QTest::newRow("129 of 128") << u"hint"_qs << QString(129, u'x') << false;
        QTest::newRow("line feed") << u"hint"_qs << u"two\nlines"_qs << false;
        QTest::newRow("any character without a set") << u"hint"_qs << u"€ ñ 😀"_qs << true;
        QTest::newRow("short name") << u"unix"_qs << u"kim_a-1.B"_qs << true;
        QTest::newRow("short name, 83") << u"unix"_qs << QString(83, u'k') << true;
        QTest::newRow("short name, 84") << u"unix"_qs << QString(84, u'k') << false;
        QTest::newRow("short name with a space") << u"unix"_qs << u"kim a"_qs << false;
        QTest::newRow("short name with a letter outside ASCII") << u"unix"_qs << u"kím"_qs << false;
        QTest::newRow("password, 255") << u"password"_qs << QString(255, u'p') << true;
        QTest::newRow("password, 256") << u"password"_qs << QString(256, u'p') << false;
        QTest::newRow("hex digits") << hex << u"09afAF"_qs << true;
        QTest::newRow("hex with g") << hex << u"0g"_qs << false;
        // Takes characters at the edges of the accepted ranges: space and tilde, then U+0080 and
        // U+00FE, and the bullet U+2022 standing apart from them. The next rows step just outside:
        // U+007F, U+00FF and the tab.
        QTest::newRow("ascii ends") << ascii << u" ~\u0080\u00fe\u2022"_qs << true;
        QTest::newRow("ascii: delete") << ascii << u"\u007f"_qs << false;
        QTest::newRow("ascii: y with diaeresis") << ascii << u"\u00ff"_qs << false;
        QTest::newRow("ascii: tab") << ascii << u"\t"_qs << false;
        // Empty text has to be accepted even where a character set applies, or a field could not
        // be cleared.
        QTest::newRow("empty") << u"unix"_qs << QString() << true;
    }

    // A refused text beeps once; an accepted one does not.
    void formatterRefusesWhatDoesNotFit()
    {
        QFETCH(QString, formatter);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        TestMachine machine;
        std::unique_ptr<SecurityAccountFormatter> validator;
        // The factory functions hand back a plain pointer, and unique_ptr takes it over here so
        // that it is freed at the end of the row.
        if (formatter == u"hint")
            validator.reset(SecurityAccountFormatter::maxLengthFormatter(128));
        else if (formatter == u"unix")
            validator.reset(SecurityAccountFormatter::unixNameFormatter());
        else if (formatter == u"password")
            validator.reset(SecurityAccountFormatter::passwordFormatter());
        else if (formatter == u"hex")
            validator = std::make_unique<SecurityAccountFormatter>(SecurityAccountFormatter::hexSet(), 10);
        else
            validator = std::make_unique<SecurityAccountFormatter>(SecurityAccountFormatter::asciiSet(), 10);
        int position = 0;
        // The refusal must be Invalid and not Intermediate: a line edit drops typed input that its
        // validator calls Invalid but lets Intermediate text in.
        QCOMPARE(validator->validate(text, position),
                 accepted ? QValidator::Acceptable : QValidator::Invalid);
        QCOMPARE(machine.platform().actions().recorded().count(u"beep"_qs), accepted ? 0 : 1);
    }

    void missingInterfaceFileGivesNoSheet()
    {
        KimsMachine m;
        QTemporaryDir emptyBundle;
        // An empty folder takes the bundle's place just while the controller is built. The
        // variable is unset right afterwards, as it belongs to the process and would leave later
        // tests without their sheets.
        qputenv("SENTIVA_BUNDLE", emptyBundle.path().toUtf8());
        LogCapture log;
        SecurityFDESetPasswordController controller(m.kim);
        qunsetenv("SENTIVA_BUNDLE");
        QVERIFY(!controller.isLoaded());
        QVERIFY(!controller.setPasswordSheet());
        QVERIFY(log.contains(u"*** Failed to load SetPassword interface file."_qs));
        QWidget window;
        // With no sheet to work on, these calls must return quietly; reaching the last check shows
        // that they do, and validation then counts as failed.
        controller.setPasswordInWindow(&window);
        controller.setPasswordDone(SecurityFDESetPasswordController::okTag);
        QVERIFY(!controller.validateAccountSetupControls());
    }

    // The sheet asks for the user by full name, window-modal over the window, with OK off until
    // both fields are filled; an edit takes the warning away. The hint takes 128 characters: the
    // 129th is refused with a beep.
    void showingAndTyping()
    {
        KimsMachine m;
        QWidget window;
        window.show();
        SecurityFDESetPasswordController controller(m.kim);
        QVERIFY(controller.isLoaded());
        controller.setPasswordInWindow(&window);
        Sheet sheet(controller);
        QVERIFY(sheet.dialog->isVisible());
        QCOMPARE(sheet.dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet.dialog->parentWidget(), &window);
        QCOMPARE(sheet.prompt->text(), u"Set a password for the user “Kim Ahlberg”:"_qs);
        QVERIFY(!sheet.ok->isEnabled());
        QCOMPARE(sheet.password->echoMode(), QLineEdit::Password);
        QCOMPARE(sheet.verify->echoMode(), QLineEdit::Password);

        // One filled field is not enough for OK; the second one switches it on.
        QTest::keyClicks(sheet.password, u"abc"_qs);
        QVERIFY(!sheet.ok->isEnabled());
        QTest::keyClicks(sheet.verify, u"abd"_qs);
        // OK goes by both fields being filled, not by their being equal: "abc" and "abd" enable
        // it, and the difference comes to light in the validation below.
        QVERIFY(sheet.ok->isEnabled());
        QVERIFY(!controller.validateAccountSetupControls());
        QCOMPARE(sheet.warnedField(), u"newUserPassword"_qs);
        QCOMPARE(sheet.warning->text(), u"The passwords do not match."_qs);
        // The mismatch empties both fields, which takes OK away again.
        QVERIFY(!sheet.ok->isEnabled());
        // A single character in one of the fields is enough to clear both the sign and the text.
        QTest::keyClicks(sheet.password, u"x"_qs);
        QCOMPARE(sheet.warnedField(), QString());
        QCOMPARE(sheet.warning->text(), QString());

        // Types one character more than fits. The first 128 stay as they are, so the limit drops
        // the new character and does not reject the whole text.
        QTest::keyClicks(sheet.hint, QString(129, u'h'));
        QCOMPARE(sheet.hint->text(), QString(128, u'h'));
        QCOMPARE(m.beeps(), 1);
    }

    // A missing confirmation keeps the first entry and warns at the second field, as there is just
    // the confirmation left to type. Two entries that differ, by case alone in "secret" and
    // "Secret", are both emptied and the warning moves to the first field. The same happens when
    // the first is empty and the second is not.
    void validation_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("warned");
        QTest::addColumn<QString>("firstAfter");
        QTest::addColumn<QString>("secondAfter");
        const QString field1 = u"newUserPassword"_qs;
        const QString field2 = u"newUserPasswordVerify"_qs;
        // Letters outside ASCII check that the password reaches the account as the UTF-8 bytes
        // compared at the end of the test.
        QTest::newRow("equal") << u"pässwörd"_qs << u"pässwörd"_qs << true << QString() << u"pässwörd"_qs
                               << u"pässwörd"_qs;
        QTest::newRow("no confirmation: both kept") << u"secret"_qs << QString() << false << field2 << u"secret"_qs
                                                    << QString();
        QTest::newRow("different: both emptied") << u"secret"_qs << u"Secret"_qs << false << field1 << QString()
                                                 << QString();
        QTest::newRow("confirmation only") << QString() << u"secret"_qs << false << field1 << QString() << QString();
    }

    void validation()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, valid);
        QFETCH(QString, warned);
        QFETCH(QString, firstAfter);
        QFETCH(QString, secondAfter);
        KimsMachine m;
        QWidget window;
        window.show();
        SecurityFDESetPasswordController controller(m.kim);
        controller.setPasswordInWindow(&window);
        Sheet sheet(controller);
        sheet.enter(first, second);
        // OK validates: only valid entries go on to the account.
        {
            // While the gate is held, a valid row still counts as setting the password and its
            // fields still show what was typed. Without it, the answer could come and empty them
            // before the checks below.
            const PoolGate gate;  // holds the request, however fast the directory answers
            controller.setPasswordDone(SecurityFDESetPasswordController::okTag);
            QCOMPARE(controller.isSettingPassword(), valid);
            QCOMPARE(sheet.warnedField(), warned);
            QCOMPARE(sheet.warning->text(), valid ? QString() : u"The passwords do not match."_qs);
            QCOMPARE(sheet.password->text(), firstAfter);
            QCOMPARE(sheet.verify->text(), secondAfter);
        }
        if (!valid) {
            // The focus belongs in the field with the sign, where typing should go on: the
            // confirmation when it was missing, otherwise the first field. It is polled because it
            // may arrive with a later event.
            QLineEdit* field = warned == sheet.password->objectName() ? sheet.password : sheet.verify;
            QTRY_VERIFY(field->hasFocus());
        }
        // Lets the valid row's request finish before the directory is asked; in the other rows
        // none was started and this passes at once.
        QTRY_VERIFY(!controller.isSettingPassword());
        // In the row with a confirmation alone, this tries an empty password. The directory must
        // say no to it, although Kim signs in without one.
        QCOMPARE(m.kimsPasswordIs(first.toUtf8()), valid);
    }

    // A password the machine's policy refuses keeps the sheet open, with the reason in an
    // application-modal alert; the fields are emptied and Kim keeps no password. A valid one is
    // set with the hint, becomes Kim's entered password, and ends the sheet.
    void kimGetsAPasswordWithinThePolicy()
    {
        KimsMachine m;
        // The limit of 8 is set through the command-line tool. "short1" has 6 characters and is
        // refused; "long enough 1" has 13 and passes.
        QCOMPARE(m.machine.dovractl({u"password-policy"_qs, u"min"_qs, u"8"_qs}), 0);
        QWidget window;
        window.show();
        SecurityFDESetPasswordController controller(m.kim);
        // A list and not a flag, so the test can see that the handler ran once and was given the
        // very same user object.
        QList<std::shared_ptr<FDEUser>> told;
        controller.setPasswordSetHandler([&](std::shared_ptr<FDEUser> user) { told.append(user); });
        controller.setPasswordInWindow(&window);
        Sheet sheet(controller);
        LogCapture log;

        OstremAlertPresenter::shared().answerNext(0);
        sheet.enter(u"short1"_qs, u"short1"_qs);
        {
            const PoolGate gate;  // holds the request, however fast the directory answers
            sheet.ok->click();
            // The whole dialog is disabled while the request is under way, so OK cannot be clicked
            // a second time and the fields cannot change under it.
            QVERIFY(!sheet.dialog->isEnabled());
        }
        QTRY_COMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
        // Compares the alert as a whole: the title naming the account, the reason, and OK as its
        // one button.
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().constFirst(),
                 (OstremAlert{u"The password for the account “Kim Ahlberg” was not changed."_qs,
                              u"Your password is too short. Enter a longer password."_qs,
                              {u"OK"_qs}}));
        QTRY_VERIFY(sheet.password->text().isEmpty());
        QVERIFY(sheet.verify->text().isEmpty());
        QVERIFY(sheet.dialog->isVisible());
        // After a refusal the sheet must be usable again: enabled, focus in the first field, and
        // OK off because the fields are empty.
        QVERIFY(sheet.dialog->isEnabled());
        QTRY_VERIFY(sheet.password->hasFocus());
        QVERIFY(!sheet.ok->isEnabled());
        QVERIFY(told.isEmpty());
        // The entered password is stored in the user object after success and not before, so a
        // refused one must leave no trace there.
        QVERIFY(m.kim->clearTextPassword().isEmpty());
        QVERIFY(!m.kimsPasswordIs("short1"));

        // The same sheet is used for the second try, which shows that the refusal left it in
        // working order.
        sheet.enter(u"long enough 1"_qs, u"long enough 1"_qs);
        sheet.hint->setText(u"the long one"_qs);
        sheet.ok->click();
        QTRY_COMPARE(told.size(), 1);
        // Both sides are shared pointers, so this compares identity and not the content of two
        // users.
        QCOMPARE(told.constFirst(), m.kim);
        QCOMPARE(m.kim->clearTextPassword(), u"long enough 1"_qs);
        QVERIFY(!sheet.dialog->isVisible());
        QVERIFY(sheet.password->text().isEmpty() && sheet.verify->text().isEmpty());
        QVERIFY(m.kimsPasswordIs("long enough 1"));
        QCOMPARE(m.machine.platform().directory().account(u"kim"_qs)->facts.hint, u"the long one"_qs);
        // Still the one alert from the refusal: a success closes the sheet without a message.
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
        // Neither the refused nor the accepted password may turn up in any log line captured since
        // the sheet was opened.
        for (const QString& line : log.messages())
            QVERIFY2(!line.contains(u"long enough"_qs) && !line.contains(u"short1"_qs), qPrintable(line));
    }

    // The result codes travel as int because the simulated library takes them that way. The last
    // row uses a code without a text of its own, which gets the general explanation.
    void refusalsExplainWhy_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");
        QTest::newRow("changed too recently")
            << int(Admin::passwordChangedTooRecently)
            << u"You recently changed your password and you cannot change it now because your system administrator "
               "doesn’t allow you to change your password this often. Contact your system administrator for help."_qs;
        QTest::newRow("needs a digit") << int(Admin::passwordNeedsDigit)
                                       << u"Your password needs to include at least one number in addition to other "
                                          "characters. Enter your password again."_qs;
        QTest::newRow("needs a letter") << int(Admin::passwordNeedsLetter)
                                        << u"Your password needs to include at least one letter in addition to other "
                                           "characters. Enter your password again."_qs;
        QTest::newRow("too long") << int(Admin::passwordTooLong)
                                  << u"Your password is too long. Enter a shorter password."_qs;
        QTest::newRow("refused by the server")
            << int(Admin::passwordRefusedByServer)
            << u"Your password did not meet the requirements specified by your server administrator. You may need to "
               "use different characters, numbers, or symbols in your password. If you’re not sure how you should "
               "change your password, contact your system administrator before trying again."_qs;
        QTest::newRow("expired") << int(Admin::passwordExpired)
                                 << u"Your password has expired and you need to change it."_qs;
        QTest::newRow("new one required") << int(Admin::newPasswordRequired)
                                          << u"You are required to enter a new password."_qs;
        QTest::newRow("any other") << int(Admin::oldPasswordWrong)
                                   << u"There was a problem with your password. It’s possible your system "
                                      "administrator doesn’t allow you to change your password. Contact your system "
                                      "administrator for help."_qs;
    }

    void refusalsExplainWhy()
    {
        QFETCH(int, result);
        QFETCH(QString, reason);
        KimsMachine m;
        ShownSheet shown(m);
        Sheet& sheet = shown.sheet;
        // The next attempt to set a password gets this code as its answer, so no policy has to be
        // built that would cause it. It must be arranged before OK is clicked.
        m.machine.platform().administration().answerNextPasswordSet(result);
        OstremAlertPresenter::shared().answerNext(0);
        sheet.enter(u"kims password"_qs, u"kims password"_qs);
        sheet.ok->click();
        QTRY_COMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().constFirst().informativeText, reason);
        QTRY_VERIFY(sheet.password->text().isEmpty());
        QVERIFY(sheet.dialog->isVisible());
        QVERIFY(!shown.told);
        // Whatever the reason, a refusal must leave the directory as it was.
        QVERIFY(!m.kimsPasswordIs("kims password"));
    }

    // A policy or hash cost stored as another kind cannot be read as it stands (read as its
    // defaults, the policy would take any password): no password is set, the sheet says so and
    // stays, and the log names the file and the key.
    void aPolicyOfAnotherKindSetsNoPassword_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("said");
        // Each row puts one value of the wrong kind in place: a text for an integer, a text for a
        // Boolean, a list for the whole dictionary, a number for a text. The last column is the
        // part of the log line that follows the file's path.
        QTest::newRow("minimum length a text") << u"PasswordPolicy"_qs << QVariant(QVariantMap{{u"MinLength"_qs, u"eight"_qs}})
                                               << u"MinLength is not an integer"_qs;
        QTest::newRow("digit a text") << u"PasswordPolicy"_qs << QVariant(QVariantMap{{u"RequiresDigit"_qs, u"yes"_qs}})
                                      << u"RequiresDigit is not a Boolean"_qs;
        QTest::newRow("policy a list") << u"PasswordPolicy"_qs << QVariant(QVariantList{8})
                                       << u"PasswordPolicy is not a dictionary"_qs;
        QTest::newRow("hash cost a number") << u"PasswordHashCost"_qs << QVariant(5) << u"PasswordHashCost is not a text"_qs;
    }
    void aPolicyOfAnotherKindSetsNoPassword()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, said);
        KimsMachine m;
        const QString accounts = m.machine.path() + u"/accounts.plist"_qs;
        // Reads the settings, replaces one key and writes them back, so the file still holds Kim's
        // account and differs in this value alone. This happens after the machine was built, so
        // the refusal depends on the policy being read again when the password is set.
        QVariantMap settings = Platform::PropertyList::readFile(accounts).toMap();
        settings.insert(key, value);
        QVERIFY(Platform::PropertyList::writeFile(accounts, settings));
        // Joined with the helper's own prefix, the first row expects a line that starts with
        // "cannot set the password: ", then the file's path, then ": MinLength is not an integer".
        setsNoPassword(m, accounts + u": "_qs + said);
    }

    // A policy in a file that cannot be read at all lets no password through either: the sheet
    // says the password was not changed, and the log names the file and why.
    void aPolicyThatCannotBeReadSetsNoPassword_data()
    {
        using Damage = DamagedMachineTest::Damage;
        QTest::addColumn<int>("damage");  // a Damage; -1: the file unreadable to its owner
        // The %1 is filled with the path once the machine exists. Where the text ends after the
        // colon, the cause is left open, since the helper compares just the beginning of the line.
        QTest::addColumn<QString>("said");
        QTest::newRow("garbage") << int(Damage::Garbage) << u"cannot read %1: "_qs;
        QTest::newRow("empty") << int(Damage::Empty) << u"cannot read %1: "_qs;
        QTest::newRow("a folder") << int(Damage::Folder) << u"cannot read %1: a folder, not a file"_qs;
        QTest::newRow("a named pipe") << int(Damage::NamedPipe) << u"cannot read %1: a named pipe, not a file"_qs;
        QTest::newRow("a link out of the machine") << int(Damage::LinkOut) << u"cannot read %1: a symbolic link, not a file"_qs;
        QTest::newRow("over the size limit") << int(Damage::TooLarge) << u"cannot read %1: "_qs;
        QTest::newRow("nested too deep") << int(Damage::DeepNesting) << u"cannot read %1: "_qs;
        QTest::newRow("an array at its root") << int(Damage::WrongType) << u"cannot read %1: not a dictionary"_qs;
        // The reason is taken from the system's own text for EACCES, so the row does not depend on
        // how that text is worded.
        QTest::newRow("unreadable to its owner") << -1 << u"cannot read %1: "_qs + QString::fromLocal8Bit(std::strerror(EACCES));
    }
    void aPolicyThatCannotBeReadSetsNoPassword()
    {
        QFETCH(int, damage);
        QFETCH(QString, said);
        // Permission bits do not stop the superuser, so the file would be read after all and the
        // expected log line would not appear. The other rows run for any user.
        if (damage < 0 && ::geteuid() == 0)
            QSKIP("a file is never unreadable to the superuser (dovractl's road is run as another user: tst_MachineFolders)");
        KimsMachine m;
        // Puts a real policy in the file before it is damaged. "ab" would be too short for it as
        // well, so it is the logged reason that proves the refusal came from the unreadable file.
        QCOMPARE(m.machine.dovractl({u"password-policy"_qs, u"min"_qs, u"8"_qs}), 0);
        const QString accounts = m.machine.path() + u"/accounts.plist"_qs;
        // Takes away all permissions, the owner's included, while the content stays intact.
        if (damage < 0)
            QVERIFY(QFile::setPermissions(accounts, {}));
        else
            DamagedMachineTest::spoil(accounts, DamagedMachineTest::Store{"accounts", u"accounts.plist"_qs, false, {}, {}, {}, {}},
                                      DamagedMachineTest::Damage(damage), m.machine.path() + u"/scratch"_qs,
                                      m.machine.path() + u"-outside.plist"_qs);
        setsNoPassword(m, said.arg(accounts));
    }

    // Accepted with a warning is a success; for the user signed in, their login password store
    // follows the new password.
    void acceptedWithWarningAndTheLoginStore_data()
    {
        // The last row changes Kim's password while Ada is signed in, so the change succeeds but
        // Kim's login store is not touched.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("consoleUser");
        QTest::addColumn<bool>("storeChanged");
        QTest::newRow("set, Kim signed in") << int(Admin::passwordSet) << u"kim"_qs << true;
        QTest::newRow("with a warning, Kim signed in") << int(Admin::passwordAcceptedWithWarning) << u"kim"_qs << true;
        QTest::newRow("set, someone else signed in") << int(Admin::passwordSet) << u"ada"_qs << false;
    }

    void acceptedWithWarningAndTheLoginStore()
    {
        QFETCH(int, result);
        QFETCH(QString, consoleUser);
        QFETCH(bool, storeChanged);
        KimsMachine m;
        QString error;
        // Ada is added in every row, although just the last one signs her in, so the rows differ
        // in nothing but their columns.
        QVERIFY(m.machine.platform().directory().addUser(u"ada"_qs, u"Ada"_qs, "ada password", true, &error));
        QVERIFY(m.machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, consoleUser));
        ShownSheet shown(m);
        Sheet& sheet = shown.sheet;
        // Forces the library's answer, so the warning case needs no policy that would produce it.
        m.machine.platform().administration().answerNextPasswordSet(result);
        sheet.enter(u"kims password"_qs, u"kims password"_qs);
        sheet.ok->click();
        // The handler is the sign of success, so it is waited for first; the checks below then see
        // the finished state.
        QTRY_VERIFY(shown.told);
        QVERIFY(!sheet.dialog->isVisible());
        // A warning is not passed on to the user: both kinds of success end without an alert.
        QVERIFY(OstremAlertPresenter::shared().shownAlerts().isEmpty());
        QVERIFY(m.kimsPasswordIs("kims password"));
        // Looks for Kim's store by name in the recorded actions. With Ada signed in the entry must
        // be missing, even though the password itself was changed.
        QCOMPARE(m.machine.platform().actions().recorded().contains(u"login: password store of kim changed"_qs),
                 storeChanged);
    }

    void cancelSetsNothing()
    {
        KimsMachine m;
        ShownSheet shown(m);
        Sheet& sheet = shown.sheet;
        // Both entries are equal and would be accepted, so it is the cancel button alone that
        // keeps them from the account.
        sheet.enter(u"kims password"_qs, u"kims password"_qs);
        sheet.cancel->click();
        QVERIFY(!sheet.dialog->isVisible());
        QVERIFY(sheet.password->text().isEmpty() && sheet.verify->text().isEmpty());
        QVERIFY(!shown.controller.isSettingPassword());
        // Gives a request started by mistake the time to finish and deliver its result. Without
        // both steps the checks below could pass just because they came too early.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!shown.told);
        QVERIFY(m.kim->clearTextPassword().isEmpty());
        QVERIFY(!m.kimsPasswordIs("kims password"));
        // Kim must still be marked as having no password, the state she started in.
        QVERIFY(m.machine.platform().directory().account(u"kim"_qs)->facts.emptyPassword);
    }

    // The engine may go before the sheet it was told to report to, and the sheet may go while
    // its password is being set.
    void delegateAndControllerMayGoFirst()
    {
        KimsMachine m;
        QWidget window;
        window.show();
        auto controller = std::make_unique<SecurityFDESetPasswordController>(m.kim);
        {
            // The engine lives in this inner scope and is destroyed at its end. The controller
            // does not own it, and its delegate must then read as null and not as a pointer to a
            // dead object.
            ZVFSController engine;
            controller->setDelegate(&engine);
            QCOMPARE(controller->delegate(), &engine);
        }
        QCOMPARE(controller->delegate(), nullptr);
        bool told = false;
        controller->setPasswordSetHandler([&](std::shared_ptr<FDEUser>) { told = true; });
        controller->setPasswordInWindow(&window);
        // These widget pointers are good until controller.reset() below; the sheet must not be
        // used after that.
        Sheet sheet(*controller);
        sheet.enter(u"kims password"_qs, u"kims password"_qs);
        {
            const PoolGate gate;  // the sheet goes while its request is still under way
            // Starts the request while the gate holds it back, so the controller is certain to be
            // destroyed before the result can arrive.
            sheet.ok->click();
            QVERIFY(controller->isSettingPassword());
            controller.reset();
        }
        // The gate is open by now: the pool finishes the request, and the short wait lets results
        // queued for this thread be delivered. A result for the destroyed controller has to be
        // dropped.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(10);
        QVERIFY(!told);
        // Destroying the sheet silences the handler but does not call the request back: the
        // password is set all the same. Cancelling before OK, as in cancelSetsNothing, starts no
        // request.
        QVERIFY(m.kimsPasswordIs("kims password"));
    }
};

// Creates the application object that the widgets and the waiting macros need, then runs the slots
// above. The moc file is included below because a class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(TestSecurityFDESetPasswordController)
#include "tst_SecurityFDESetPasswordController.moc"
