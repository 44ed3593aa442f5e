/*
 * Checks the simulated user accounts and the administrator prompt that rests on them, from stored
 * password hashes and dovractl's user verbs to the rights a prompt grants. For a prompt, addUsers
 * fills the directory, createSharedConfiguration sets the rights to ask for, and authenticate
 * starts the operation for a window. The answer comes through the event loop after that call has
 * returned, so it is collected in a shared Outcome and awaited with the QTRY macros. A scripted
 * answer or cancellation has to be set before the operation starts, because the next prompt uses
 * it up.
 */
#include "TestMachine.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/DirectoryService.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedAuthorization.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedVolumeRecovery.h"

#include <QLineEdit>
#include <QPushButton>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using Platform::AdministrationLibrary;

namespace {

// What the completion callback delivered. An answer carries either an authorization or an error,
// and calls counts the answers so that a second one for the same request is noticed.
struct Outcome {
    bool answered = false;
    int calls = 0;
    std::shared_ptr<Platform::Authorization> authorization;
    std::optional<Platform::Error> error;
};

// Starts the authenticated operation for the window; the outcome fills in when it answers.
std::shared_ptr<Outcome> authenticate(QWindow& window)
{
    // The callback holds its own reference to the outcome. A prompt that answers after the test
    // function has returned still writes to living memory.
    auto outcome = std::make_shared<Outcome>();
    Platform::administration().authenticate(window.winId(), [outcome](auto authorization, auto error) {
        outcome->answered = true;
        ++outcome->calls;
        outcome->authorization = authorization;
        outcome->error = error;
    });
    return outcome;
}

// Gives the machine one administrator, ada, and one standard user, stan, whose full name is left
// empty. The passwords are repeated literally in the tests that log in.
void addUsers(TestMachine& machine)
{
    QString error;
    QVERIFY2(machine.platform().directory().addUser(u"ada"_qs, u"Ada Admin"_qs, "right horse", true, &error),
             qPrintable(error));
    QVERIFY2(machine.platform().directory().addUser(u"stan"_qs, QString(), "standard pw", false, &error),
             qPrintable(error));
}

} // namespace

class TestSimulatedAuthorization : public QObject {
    Q_OBJECT

private slots:
    void directoryKeepsOnlyHashes()
    {
        TestMachine machine;
        addUsers(machine);
        auto& directory = Platform::directory();
        QVERIFY(directory.verifyPassword(u"ada"_qs, "right horse"));
        QVERIFY(!directory.verifyPassword(u"ada"_qs, "wrong horse"));
        QVERIFY(!directory.verifyPassword(u"nobody"_qs, "right horse"));
        const auto ada = directory.user(u"ada"_qs);
        QVERIFY(ada && ada->isAdministrator);
        // Looking the user up by number must give the same record as looking them up by name.
        QCOMPARE(directory.user(ada->userID, true), ada);
        QVERIFY(!directory.user(u"stan"_qs)->isAdministrator);

        // Reads the file itself, past the service, since only the stored bytes show that the
        // password is not kept. The marker $argon2id$ is how an encoded Argon2id hash begins.
        QFile file(machine.platform().machine().usersFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.contains("right horse"));
        QVERIFY(stored.contains("$argon2id$"));

        QString error;
        // Three refusals: a name already taken, a name with path parts in it, and an empty
        // password. The first must leave ada's account as it was, and the password change below
        // goes to that account.
        QVERIFY(!machine.platform().directory().addUser(u"ada"_qs, QString(), "x", false, &error));
        QVERIFY(!machine.platform().directory().addUser(u"../evil"_qs, QString(), "x", false, &error));
        QVERIFY(!machine.platform().directory().addUser(u"empty"_qs, QString(), "", false, &error));
        QVERIFY(machine.platform().directory().setPassword(u"ada"_qs, "new horse", &error));
        QVERIFY(!directory.verifyPassword(u"ada"_qs, "right horse"));
        QVERIFY(directory.verifyPassword(u"ada"_qs, "new horse"));
    }

    // New passwords take the machine's hash cost; a hash made at the other cost still verifies.
    void hashCostIsTheMachines_data()
    {
        QTest::addColumn<Simulated::PasswordHashes::Cost>("cost");
        QTest::addColumn<QByteArray>("parameters");
        // In an encoded Argon2 hash m is the memory in KiB and t the number of passes, so this row
        // looks for 64 MiB and two passes, and the next one for 8 KiB and a single pass.
        QTest::newRow("interactive") << Simulated::PasswordHashes::Cost::Interactive << QByteArray("$m=65536,t=2,");
        QTest::newRow("least") << Simulated::PasswordHashes::Cost::Least << QByteArray("$m=8,t=1,");
    }
    void hashCostIsTheMachines()
    {
        QFETCH(Simulated::PasswordHashes::Cost, cost);
        QFETCH(QByteArray, parameters);
        TestMachine machine;
        auto& directory = machine.platform().directory();
        QString error;
        // Ada is added before the cost is set, so her hash has the cost the test machine starts
        // with. Only stan's hash follows the row.
        QVERIFY2(directory.addUser(u"ada"_qs, QString(), "old horse", true, &error), qPrintable(error));
        QVERIFY2(directory.setPasswordHashCost(cost, &error), qPrintable(error));
        QCOMPARE(directory.passwordHashCost(), cost);
        QVERIFY2(directory.addUser(u"stan"_qs, QString(), "new horse", false, &error), qPrintable(error));

        QFile file(machine.platform().machine().usersFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // The test machine starts at the least cost. In that row both hashes carry the parameters,
        // which makes 2; in the interactive row only stan's does, which makes 1.
        QCOMPARE(stored.count(parameters), cost == Simulated::PasswordHashes::Cost::Least ? 2 : 1);
        // Checking a password takes the cost from the stored hash, not from the current setting,
        // so ada can still log in after the change.
        QVERIFY(directory.verifyPassword(u"ada"_qs, "old horse"));
        QVERIFY(directory.verifyPassword(u"stan"_qs, "new horse"));
        QVERIFY(!directory.verifyPassword(u"stan"_qs, "old horse"));
    }

    void dovractlUserVerbs()
    {
        TestMachine machine;
        QCOMPARE(machine.dovractl({u"user"_qs, u"add"_qs, u"ada"_qs, u"pw one"_qs, u"--admin"_qs}), 0);
        // The password from standard input, so that it shows in no process list.
        QProcess process;
        // The process is started directly because the test has to write to its standard input. The
        // dash stands in the place of the password.
        process.start(QStringLiteral(DOVRACTL_PATH),
                      {u"--machine"_qs, machine.path(), u"user"_qs, u"add"_qs, u"stan"_qs, u"-"_qs});
        // The line break ends the password and is not part of it, as the check below shows.
        // Closing the channel gives the tool the end of its input.
        process.write("from stdin\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(Platform::directory().verifyPassword(u"stan"_qs, "from stdin"));

        QString out, err;
        QCOMPARE(machine.dovractl({u"user"_qs, u"list"_qs}, &out), 0);
        // Each line ends with the user's UUID, whether they hold a secure token and have a password.
        static const QRegularExpression users(u"^ada\t3001\tadmin\tada\t[0-9A-F-]{36}\tno-token\tpassword=yes\n"
                                              u"stan\t3002\tstandard\tstan\t[0-9A-F-]{36}\tno-token\tpassword=yes\n$"_qs);
        // The pattern is anchored at both ends without the multiline option, so the output must be
        // these two lines and nothing more. Numbers go up from 3001 in the order of adding, and
        // without a full name the user name is shown in its place.
        QVERIFY2(users.match(out).hasMatch(), qPrintable(out));
        QCOMPARE(machine.dovractl({u"user"_qs, u"passwd"_qs, u"ada"_qs, u"pw two"_qs}, &out, &err), 0);
        QVERIFY(Platform::directory().verifyPassword(u"ada"_qs, "pw two"));
        // A password given as an argument must not be repeated in the output or in the messages.
        QVERIFY(!out.contains(u"pw two"_qs) && !err.contains(u"pw two"_qs));

        // An unknown user, a name already taken and an unknown option all end with exit code 1.
        QCOMPARE(machine.dovractl({u"user"_qs, u"passwd"_qs, u"nobody"_qs, u"x"_qs}, &out, &err), 1);
        QVERIFY(err.contains(u"no user named nobody"_qs));
        QCOMPARE(machine.dovractl({u"user"_qs, u"add"_qs, u"ada"_qs, u"x"_qs}, &out, &err), 1);
        QCOMPARE(machine.dovractl({u"user"_qs, u"add"_qs, u"x"_qs, u"y"_qs, u"--root"_qs}, &out, &err), 1);
    }

    void demoUsersTakeTheirPasswordsFromTheEnvironmentOrAreToldOnce()
    {
        {
            // The variable is set only while the machine is being filled and removed straight
            // after, so that later tests and the processes they start do not inherit it.
            qputenv("ZEMVAR_DEMO_PASSWORD", "demo pass");
            TestMachine machine(Simulated::DemoMachine::Content::Demo);
            qunsetenv("ZEMVAR_DEMO_PASSWORD");
            QVERIFY(Platform::directory().verifyPassword(u"morgan"_qs, "demo pass"));
            QVERIFY(Platform::directory().user(u"morgan"_qs)->isAdministrator);
            QVERIFY(Platform::directory().verifyPassword(u"sam"_qs, "demo pass"));
            QVERIFY(!Platform::directory().user(u"sam"_qs)->isAdministrator);
        }
        TestMachine holder;  // a platform for the checks below
        QTemporaryDir dir;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed from the child's environment even if the caller's has it, so that the tool must
        // make up passwords and report them on standard error.
        environment.remove(u"ZEMVAR_DEMO_PASSWORD"_qs);
        process.setProcessEnvironment(environment);
        const QString path = dir.path() + u"/m"_qs;
        process.start(QStringLiteral(DOVRACTL_PATH), {u"--machine"_qs, path, u"seed"_qs});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const QRegularExpression line(u"^demo machine: (administrator|standard) user (\\w+) has the password (\\S+)$"_qs,
                                      QRegularExpression::MultilineOption);
        auto matches = line.globalMatch(err);
        const Simulated::Machine machine(path);
        // A second directory service over the same path reads what the tool wrote. The reported
        // passwords are thus tested against the stored hashes, not just for being printed.
        Simulated::SimulatedDirectoryService seeded(machine, std::make_shared<Simulated::SimulatedVolumeRecovery>(machine));
        QStringList told;
        while (matches.hasNext()) {
            const auto match = matches.next();
            told.append(match.captured(2));
            QVERIFY(seeded.verifyPassword(match.captured(2), match.captured(3).toUtf8()));
        }
        // If no line matched, the loop above would check nothing and pass. Comparing the names
        // rules that out and fixes their order.
        QCOMPARE(told, (QStringList{u"morgan"_qs, u"sam"_qs}));
    }

    void configurationRights()
    {
        TestMachine machine;
        auto configuration = Platform::administration().createSharedConfiguration(0, {u"a"_qs, u"b"_qs});
        configuration->addRight(u"c"_qs);
        // Adding a right that is already there changes neither the list nor its order, and
        // removing an unknown one does nothing. New rights go to the end.
        configuration->addRight(u"a"_qs);
        QCOMPARE(configuration->rights(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
        configuration->removeRight(u"b"_qs);
        configuration->removeRight(u"zz"_qs);
        QCOMPARE(configuration->rights(), (QStringList{u"a"_qs, u"c"_qs}));
    }

    // Scripted answers: an administrator is granted the configuration's rights; anyone else is denied.
    void authenticatedOperation_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("code");  // 0: granted
        QTest::newRow("administrator") << u"ada"_qs << QByteArray("right horse") << 0;
        // This row and the next two expect the same code, so the error does not tell a wrong
        // password from a missing account or from a user who is no administrator.
        QTest::newRow("wrong password") << u"ada"_qs << QByteArray("wrong horse") << int(AdministrationLibrary::denied);
        QTest::newRow("standard user") << u"stan"_qs << QByteArray("standard pw") << int(AdministrationLibrary::denied);
        QTest::newRow("unknown user") << u"who"_qs << QByteArray("right horse") << int(AdministrationLibrary::denied);
    }
    void authenticatedOperation()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(int, code);
        TestMachine machine;
        addUsers(machine);
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs, u"x.y"_qs});
        QQuickWindow window;
        // Creates the platform window without showing it, so that there is a window id to pass on.
        window.create();
        machine.platform().prompts().answerNextPrompt(user, password);
        const auto outcome = authenticate(window);
        QVERIFY(!outcome->answered);  // never before the call returned
        // Waits up to 30 seconds instead of the default five.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->answered, 30000);
        QCOMPARE(outcome->calls, 1);
        // No dialog may be left for the window once the request has been answered.
        QVERIFY(!machine.platform().prompts().dialog(&window));
        if (code == 0) {
            QVERIFY(!outcome->error);
            QVERIFY(outcome->authorization);
            // An administrator gets exactly the rights of the shared configuration, in its order.
            QCOMPARE(outcome->authorization->grantedRights(), (QStringList{u"system.preferences"_qs, u"x.y"_qs}));
            QCOMPARE(outcome->authorization->userName(), user);
        } else {
            QVERIFY(!outcome->authorization);
            QVERIFY(outcome->error);
            QCOMPARE(outcome->error->code, code);
        }
    }

    // A real dialog, window-modal over the asking window: one prompt per window, the second is -3.
    void dialogOverTheWindow()
    {
        TestMachine machine;
        addUsers(machine);
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        QQuickWindow window, other;
        window.create();
        other.create();
        auto& prompts = machine.platform().prompts();

        const auto first = authenticate(window);
        // The dialog exists as soon as the call returns, but it may become visible only later, so
        // that is waited for.
        auto* dialog = prompts.dialog(&window);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // The transient parent ties the dialog to the asking window; window modality blocks only
        // that window, which lets another one prompt too.
        QCOMPARE(dialog->windowHandle()->transientParent(), &window);

        // The second request is answered with an error at once while the first stays open, and its
        // dialog is the one filled in below.
        const auto second = authenticate(window);
        QTRY_VERIFY(second->answered);
        QCOMPARE(second->error->code, int(AdministrationLibrary::promptAlreadyShown));
        QVERIFY(!first->answered);

        // Another window may prompt at the same time; cancelling it answers -1.
        const auto elsewhere = authenticate(other);
        QVERIFY(prompts.dialog(&other));
        prompts.dialog(&other)->findChild<QPushButton*>(u"cancelButton"_qs)->click();
        QTRY_VERIFY(elsewhere->answered);
        QCOMPARE(elsewhere->error->code, int(AdministrationLibrary::cancelled));

        // The fields and buttons are found by object name, so those names are part of what the
        // dialog has to keep.
        dialog->findChild<QLineEdit*>(u"userNameField"_qs)->setText(u"ada"_qs);
        auto* passwordField = dialog->findChild<QLineEdit*>(u"passwordField"_qs);
        passwordField->setText(u"right horse"_qs);
        dialog->findChild<QPushButton*>(u"okButton"_qs)->click();
        // The field must be empty as soon as the click returns, before the answer has arrived.
        QVERIFY(passwordField->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(first->answered, 30000);
        QVERIFY(!first->error);
        QCOMPARE(first->authorization->userName(), u"ada"_qs);
        QTRY_VERIFY(!prompts.dialog(&window));
    }

    void unknownWindowAndCachedCredentials()
    {
        TestMachine machine;
        addUsers(machine);
        auto& library = machine.platform().administration();
        library.createSharedConfiguration(0, {u"system.preferences"_qs});
        auto outcome = std::make_shared<Outcome>();
        // The helper above takes a real window, so the call is made directly here with a number
        // that belongs to none. The error still arrives through the callback.
        library.authenticate(quintptr(0xdead), [outcome](auto authorization, auto error) {
            outcome->answered = true;
            outcome->authorization = authorization;
            outcome->error = error;
        });
        QTRY_VERIFY(outcome->answered);
        QCOMPARE(outcome->error->code, int(AdministrationLibrary::noSuchWindow));

        // Credentials given to the shared authenticator answer without a prompt while they cover
        // every right, until they are destroyed.
        QVERIFY(!library.authenticateWithAuthorization(std::make_shared<Simulated::SimulatedAuthorization>()));
        auto cached = std::make_shared<Simulated::SimulatedAuthorization>(u"ada"_qs, QStringList{u"system.preferences"_qs});
        QVERIFY(library.authenticateWithAuthorization(cached));
        QQuickWindow window;
        window.create();
        // The count is taken before the request. An unchanged count afterwards proves that the
        // cached credentials answered and that no prompt was opened and closed unseen.
        const int begun = machine.platform().prompts().promptsBegun();
        outcome = authenticate(window);
        QTRY_VERIFY(outcome->answered);
        // The pointers are compared: the caller receives the very object that was handed in, not a
        // copy.
        QCOMPARE(outcome->authorization, std::shared_ptr<Platform::Authorization>(cached));
        QCOMPARE(machine.platform().prompts().promptsBegun(), begun);

        library.destroyCachedCredentials();
        // With the credentials gone the same request has to prompt again. The cancellation set
        // here answers that prompt, and the count goes up by exactly one.
        machine.platform().prompts().cancelNextPrompt();
        outcome = authenticate(window);
        QTRY_VERIFY(outcome->answered);
        QCOMPARE(outcome->error->code, int(AdministrationLibrary::cancelled));
        QCOMPARE(machine.platform().prompts().promptsBegun(), begun + 1);
    }
};

QTEST_MAIN(TestSimulatedAuthorization)
#include "tst_SimulatedAuthorization.moc"
