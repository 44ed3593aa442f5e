// Every window the disk-encryption engine puts up over the Ostrem page goes with the page: opened
// as a user opens them (the page's buttons, the enrolment's reveal), another pane revealed and
// the page revealed back, no window is up, none comes later, the engine's request was answered
// as Cancel, and nothing was stored. Each case has a pane over a machine of its own, and with it
// a disk-encryption model and engine of its own. The engine's disk-management set-up is the
// process's, made once over the first case's machine: no case reaches it, each ends before a
// conversion would start.

#include "PaneFixture.h"
#include "TestShards.h"

#include "DiskEncryption/ZVFSController.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

namespace {

const QByteArray kAdminPassword = "correct horse";
constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

enum class Window { recovery, enrolment, question, users, userPassword, setPassword, alert, recoveryAfterDeparture, tokenVerdict };

// Over an encrypted disk: the turn-off question and the users sheet with the windows over it.
bool encryptedFor(Window window)
{
    return window == Window::question || window == Window::users || window == Window::userPassword
        || window == Window::setPassword || window == Window::alert || window == Window::tokenVerdict;
}
bool overUsersSheet(Window window)
{
    return window == Window::users || window == Window::userPassword || window == Window::setPassword
        || window == Window::alert;
}

} // namespace

Q_DECLARE_METATYPE(Window)

class TestEngineWindows : public QObject {
    Q_OBJECT

private slots:
    void anEngineWindowGoesWithItsPage_data()
    {
        QTest::addColumn<Window>("window");
        QTest::newRow("recovery sheet") << Window::recovery;
        QTest::newRow("enrolment's recovery sheet") << Window::enrolment;
        QTest::newRow("turn-off question") << Window::question;
        QTest::newRow("users sheet") << Window::users;
        QTest::newRow("a user's password sheet") << Window::userPassword;
        QTest::newRow("set-password sheet") << Window::setPassword;
        QTest::newRow("application-modal alert") << Window::alert;
        // The page goes while the engine reads the users, before its sheet is up, and the user
        // comes back before the read ends.
        QTest::newRow("recovery sheet asked for after the page went") << Window::recoveryAfterDeparture;
        // An administrator without a token opens the users: the one who holds a token is asked to
        // allow it; the password typed and checked, the page goes as the verdict comes.
        QTest::newRow("the token holder's prompt, its verdict on its way") << Window::tokenVerdict;
    }
    void anEngineWindowGoesWithItsPage()
    {
        QFETCH(Window, window);
        PaneFixture f([&](Simulated::SimulatedPlatform& p) {
            QString error;
            // The administrator can unlock the disk; the page has its button, not the switch.
            QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error)
                         && p.directory().setFlag(u"admin"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag,
                                                  window != Window::tokenVerdict, &error)
                         && p.diskEncryption().setEnabled(encryptedFor(window), &error),
                     qPrintable(error));
            if (window == Window::tokenVerdict)  // morgan holds the demo machine's token
                QVERIFY2(p.directory().setPassword(u"morgan"_qs, kAdminPassword, &error), qPrintable(error));
            if (overUsersSheet(window)) {
                // Besides sam, who cannot unlock the disk, pat, who has no password.
                Simulated::SimulatedDirectoryService::PasswordPolicy policy;
                policy.requiresDigit = true;
                QVERIFY2(p.directory().addUserWithoutPassword(u"pat"_qs, u"Pat Poe"_qs, false, &error)
                             && p.directory().setPasswordPolicy(policy, &error),
                         qPrintable(error));
            }
            if (window == Window::enrolment)
                p.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        });
        const QString button = u"Ostrem_Toggle_Button"_qs;
        QVERIFY(f.reveal(window == Window::enrolment ? u"enableFDEFlow"_qs : u"Ostrem"_qs, button));
        QTRY_VERIFY_WITH_TIMEOUT(f.view.find(button)->isEnabled(), kSlow);
        // What is stored of the disk and its users.
        const auto volume = f.machine.platform().diskEncryption().readStatus(nullptr);
        const QList<Platform::AdministrationLibrary::LocalUser> users = Platform::administration().localUsers();
        auto& reads = f.machine.platform().administration().controls();
        using Call = Simulated::SimulatedAdministrationLibrary::Call;

        switch (window) {
        case Window::recovery:
        case Window::enrolment:
        case Window::question:
        case Window::recoveryAfterDeparture:
            if (window == Window::recoveryAfterDeparture)
                reads.hold(Call::localUsers);
            if (window != Window::enrolment) {
                f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
                f.click(button);
            }
            if (window == Window::recoveryAfterDeparture) {
                QTRY_COMPARE_WITH_TIMEOUT(reads.waiting(), 1, kSlow);
                break;
            }
            QTRY_VERIFY_WITH_TIMEOUT(PaneFixture::windowShows(window == Window::question
                                                                  ? u"Are you sure you want to turn off Ostrem?"_qs
                                                                  : u"Create a recovery key and do not use my Nimbra account"_qs),
                                     kSlow);
            break;
        case Window::tokenVerdict: {
            QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"MultiUsersWarningEnableUsers"_qs), kSlow);
            auto& prompts = f.machine.platform().prompts();
            prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
            f.click(u"MultiUsersWarningEnableUsers"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(prompts.promptsBegun() == 2 && PaneFixture::shownDialog(u"passwordPrompt"_qs), kSlow);
            prompts.holdVerdicts();
            QVERIFY(PaneFixture::answerPrompt(QString(), kAdminPassword));
            QTRY_COMPARE_WITH_TIMEOUT(prompts.heldVerdicts(), 1, kSlow);
            f.model->revealElement(u"Privacy_Camera"_qs);
            prompts.releaseVerdicts();
            break;
        }
        case Window::users:
        case Window::userPassword:
        case Window::setPassword:
        case Window::alert:
            QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"MultiUsersWarningEnableUsers"_qs), kSlow);
            f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
            f.click(u"MultiUsersWarningEnableUsers"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(PaneFixture::windowShows(u"Done"_qs), kSlow);
            QVERIFY(PaneFixture::windowShows(u"A user can unlock the disk only after entering their own password here."_qs));
            if (window == Window::userPassword) {
                QVERIFY(PaneFixture::clickInWindow(u"Enable User…"_qs));
                QTRY_COMPARE(PaneFixture::windowsUp(), 2);  // over the users sheet
            } else if (window != Window::users) {
                QVERIFY(PaneFixture::clickInWindow(u"Set Password…"_qs));
                QTRY_VERIFY(PaneFixture::windowShows(u"Set a password for the user “Pat Poe”:"_qs));
            }
            if (window == Window::alert) {
                // A password without a digit, which the policy refuses.
                for (const QString& field : {u"newUserPassword"_qs, u"newUserPasswordVerify"_qs})
                    for (QWidget* shown : QApplication::topLevelWidgets())
                        if (auto* edit = shown->findChild<QLineEdit*>(field); edit && edit->isVisible())
                            QTest::keyClicks(edit, u"no digits"_qs);
                QVERIFY(PaneFixture::clickInWindow(u"OK"_qs));
                QTRY_VERIFY_WITH_TIMEOUT(PaneFixture::windowShows(u"The password for the account “Pat Poe” was not changed."_qs), kSlow);
            }
            break;
        }
        // The recovery sheet's Cancel before any key was made has none to take away, and says so.
        if (window == Window::recovery || window == Window::enrolment || window == Window::recoveryAfterDeparture)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing unlock UUID$"_qs));

        QVERIFY(f.revealElsewhere());
        QTRY_COMPARE(PaneFixture::windowsUp(), 0);
        ZVFSController* engine = ZVFSController::sharedIfAwake();
        QVERIFY(engine);
        if (window == Window::recoveryAfterDeparture) {
            // The user is back before the engine has read the users.
            QVERIFY(f.reveal(u"Ostrem"_qs, button));
            reads.release(Call::localUsers);
        }
        // The request is answered as Cancel: it ends, with no window.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->unlockCredentials(), kSlow);
        QCOMPARE(PaneFixture::windowsUp(), 0);
        QVERIFY(f.reveal(u"Ostrem"_qs, button));
        QTest::qWait(50);  // a page that would open a window by itself has had its turn
        QCOMPARE(PaneFixture::windowsUp(), 0);

        // Nothing was stored; the page shows what is.
        QCOMPARE(f.machine.platform().diskEncryption().readStatus(nullptr), volume);
        QCOMPARE(Platform::administration().localUsers(), users);
        QTRY_COMPARE(f.view.find(button)->property("text").toString(), encryptedFor(window) ? u"Turn Off…"_qs : u"Turn On…"_qs);
        if (overUsersSheet(window))
            QTRY_VERIFY(f.onScreen(u"MultiUsersWarningEnableUsers"_qs)->isEnabled());
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestEngineWindows)
#include "tst_EngineWindows.moc"
