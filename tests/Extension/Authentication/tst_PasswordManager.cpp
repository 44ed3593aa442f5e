/*
 * Checks how the password manager asks for credentials, verifies them, reuses them and forgets
 * them, on a simulated machine. A test queues the answers the sheet will get, calls
 * promptAndWait(), and reads the pair, or its absence, from the Outcome. The manager is one object
 * shared by all the tests, so the Fixture's constructor puts its password and its administrator
 * requirement back to a known state. The number of prompts begun tells a reused pair from one that
 * was asked for again.
 */
#include "LogCapture.h"
#include "TestMachine.h"

#include "Authentication/PasswordManager.h"

#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QQuickWindow>
#include <QTest>

namespace {

// The user and password are both empty after a cancelled sheet as well as before any answer; calls
// tells the two apart.
struct Outcome {
    int calls = 0;
    std::optional<Platform::UserRecord> user;
    std::optional<QString> password;
};

// A machine with an administrator and a standard user, a window, and a manager with nothing cached.
struct Fixture {
    TestMachine machine;
    QQuickWindow window;
    Fixture()
    {
        QString error;
        machine.platform().directory().addUser(u"ada"_qs, QString(), "right horse", true, &error);
        machine.platform().directory().addUser(u"stan"_qs, QString(), "standard pw", false, &error);
        window.create();
        // Drops a password left by an earlier test, which would otherwise be tried before a sheet
        // is shown.
        manager().reset();
        // refusedTries turns this off, and the shared manager would carry that into the next test.
        manager().setRequiresAdmin(true);
    }
    static PasswordManager& manager() { return PasswordManager::shared(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }

    // The outcome exists before the manager is called because the completion can run inside that
    // call, as it does for a null window.
    std::shared_ptr<Outcome> prompt(QWindow* on)
    {
        auto outcome = std::make_shared<Outcome>();
        manager().promptForPasswordInWindow(on, u"Turn On Encryption"_qs, [outcome](auto user, auto password) {
            ++outcome->calls;
            outcome->user = user;
            outcome->password = password;
        });
        return outcome;
    }
    // After 30 seconds without an answer it warns and returns anyway, with calls still 0.
    std::shared_ptr<Outcome> promptAndWait()
    {
        auto outcome = prompt(&window);
        if (!QTest::qWaitFor([&] { return outcome->calls > 0; }, 30000))
            qWarning("the prompt never completed");
        // Leaves time for a second completion, which the tests would see as calls being 2.
        QTest::qWait(20);
        return outcome;
    }
};

} // namespace

class TestPasswordManager : public QObject {
    Q_OBJECT

private slots:
    // Asks three times: the first shows a sheet, the second reuses the pair, the third follows a
    // reset and shows a sheet again. The prompt count goes 1, 1, 2.
    void verifiedCredentialsAreReusedUntilReset()
    {
        Fixture fixture;
        LogCapture log;
        fixture.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        auto outcome = fixture.promptAndWait();
        QCOMPARE(outcome->calls, 1);
        QCOMPARE(outcome->user->name, u"ada"_qs);
        QCOMPARE(*outcome->password, u"right horse"_qs);
        QCOMPARE(fixture.prompts().promptsBegun(), 1);
        QCOMPARE(fixture.prompts().lastTitle(), u"Turn On Encryption"_qs);
        QVERIFY(log.contains(u"Passcode verification finished successfully with passcode."_qs));
        // The two rights were obtained with the same credentials and handed to the library.
        const auto cached = fixture.machine.platform().administration().cachedAuthorization();
        QVERIFY(cached);
        // The lists are compared in order, so the rights must also come in this sequence.
        QCOMPARE(cached->grantedRights(),
                 (QStringList{u"system.preferences"_qs, u"system.services.directory.configure"_qs}));

        // Again: no sheet, the same pair.
        outcome = fixture.promptAndWait();
        QCOMPARE(outcome->calls, 1);
        QCOMPARE(outcome->user->name, u"ada"_qs);
        QCOMPARE(*outcome->password, u"right horse"_qs);
        QCOMPARE(fixture.prompts().promptsBegun(), 1);

        // Left the pane: the password is forgotten, the sheet shows again.
        Fixture::manager().reset();
        // reset() forgets the password alone; the user record stays.
        QVERIFY(!Fixture::manager().hasCachedPassword());
        QCOMPARE(Fixture::manager().cachedUser()->name, u"ada"_qs);
        fixture.prompts().cancelNextPrompt();
        outcome = fixture.promptAndWait();
        QCOMPARE(fixture.prompts().promptsBegun(), 2);
        QCOMPARE(outcome->calls, 1);
        // The user is still remembered at this point, yet a cancelled sheet must hand back neither
        // half of the pair.
        QVERIFY(!outcome->user && !outcome->password);
        QVERIFY(log.contains(u"No credentials to authenticate Admin! (unlock user is nil)"_qs, QtCriticalMsg));

        // The capture began before the first prompt, so this covers the typed password, its reuse
        // and the cancelled sheet.
        for (const QString& line : log.messages())
            QVERIFY2(!line.contains(u"right horse"_qs), qPrintable(line));
    }

    // The password changed since it was verified: the sheet shows, and cancelling it must not
    // hand back the old pair as if it were verified.
    void changedPasswordAsksAgainAndCancelReturnsNothing()
    {
        Fixture fixture;
        fixture.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        QCOMPARE(fixture.promptAndWait()->password, std::optional<QString>(u"right horse"_qs));
        // Changes the password in the directory, past the manager, whose stored "right horse" no
        // longer matches. The command returns 0 on success.
        QCOMPARE(fixture.machine.dovractl({u"user"_qs, u"passwd"_qs, u"ada"_qs, u"new horse"_qs}), 0);

        fixture.prompts().cancelNextPrompt();
        const auto outcome = fixture.promptAndWait();
        // A second prompt shows that the stored pair was checked again and not simply returned.
        QCOMPARE(fixture.prompts().promptsBegun(), 2);
        QCOMPARE(outcome->calls, 1);
        QVERIFY(!outcome->user);
        QVERIFY(!outcome->password);
        // Unlike reset(), which keeps the user, a stored pair that no longer verifies is dropped
        // whole.
        QVERIFY(!Fixture::manager().cachedUser());
    }

    // Refused tries leave the sheet up for another; the first accepted one completes it.
    void refusedTries_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("requiresAdmin");
        // Empty for the row whose first try is accepted; refusedTries() chooses its checks by
        // that.
        QTest::addColumn<QString>("logLine");
        QTest::newRow("wrong password") << u"ada"_qs << QByteArray("wrong horse") << true
                                        << u"Passcode verification finished with wrong credentials."_qs;
        // The password is right here: only the missing administrator role refuses it.
        QTest::newRow("standard user") << u"stan"_qs << QByteArray("standard pw") << true
                                       << u"Passcode verification finished early: user needs to be admin."_qs;
        // Uses ada's valid password, so that the unknown name alone is the cause.
        QTest::newRow("unknown user") << u"nobody"_qs << QByteArray("right horse") << true
                                      << u"Passcode verification finished early: user not found."_qs;
        QTest::newRow("standard user, no admin needed") << u"stan"_qs << QByteArray("standard pw") << false
                                                        << QString();
    }
    void refusedTries()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(bool, requiresAdmin);
        QFETCH(QString, logLine);
        Fixture fixture;
        Fixture::manager().setRequiresAdmin(requiresAdmin);
        LogCapture log;
        // Two answers are queued for one sheet. In the refused rows the first leaves the sheet up
        // and ada's completes it; in the accepted row the first completes it and ada's is left
        // over.
        fixture.prompts().answerNextPrompt(user, password);
        fixture.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        const auto outcome = fixture.promptAndWait();
        // Put back before the checks, because a failing QCOMPARE returns from the function at
        // once.
        Fixture::manager().setRequiresAdmin(true);
        QCOMPARE(outcome->calls, 1);
        // Still 1 after a refused try: the second answer went to the same sheet.
        QCOMPARE(fixture.prompts().promptsBegun(), 1);
        if (logLine.isEmpty()) {
            QCOMPARE(outcome->user->name, user);
            QCOMPARE(outcome->password, std::optional<QString>(QString::fromUtf8(password)));
            // A standard user obtains no administrator right; that is logged, the pair still returned.
            const auto lines = log.messages();
            QVERIFY(std::any_of(lines.begin(), lines.end(),
                                [](const QString& l) { return l.startsWith(u"obtain rights error "_qs); }));
            fixture.prompts().cancelNextPrompt();  // the queued answer is not needed
            QTest::qWait(20);
        } else {
            QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(u'\n')));
            QCOMPARE(outcome->user->name, u"ada"_qs);
            QCOMPARE(*outcome->password, u"right horse"_qs);
        }
    }

    void withoutWindow()
    {
        Fixture fixture;
        LogCapture log;
        // Calls prompt() and not promptAndWait(), whose waiting would hide an answer that came
        // late. With no window the completion has to run before the call returns, with an empty
        // pair and without a prompt being begun.
        const auto outcome = fixture.prompt(nullptr);
        QCOMPARE(outcome->calls, 1);  // at once
        QVERIFY(!outcome->user && !outcome->password);
        QVERIFY(log.contains(u"Couldn\u2019t prompt password: no window."_qs, QtCriticalMsg));
        QCOMPARE(fixture.prompts().promptsBegun(), 0);
    }
};

QTEST_MAIN(TestPasswordManager)
#include "tst_PasswordManager.moc"
