// The analytics-and-improvements service against the simulated platform: the five settings'
// reads and writes, what a refused authorization or a failed write leaves, the profile tests,
// and when the cloud-account setting is shown.

#include "LogCapture.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/OtherSettings/PrivacyAnalyticsService.h"
#include "Platform/AccessibilityAudioDonation.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/ActionLog.h"
#include "Platform/DiagnosticsSubmission.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedAccessibilityAudioDonation.h"
#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiagnosticsSubmission.h"
#include "Platform/Simulated/SimulatedPrivacyDisclosure.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedVoiceAssistantSettings.h"

#include <QFile>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <memory>

using Diagnostics = Simulated::SimulatedDiagnosticsSubmission;
using Accounts = Simulated::SimulatedCloudAccounts;

namespace {

// Given to the directory user in init() and typed into the prompt by authorize(), so the two must
// match for Road::password to succeed. Road::wrongPassword types "wrong" instead.
const QByteArray kAdminPassword = "correct horse";
const QString kNimbraKey = u"com.orvane.yendo.config.privacy.nimbra.data"_qs;

// How an administrator's authorization ends.
enum class Road { password, wrongPassword, cancelled, noView, writerFails, forcedValuesUnreadable };

// Builds the error that the simulated account server is told to return, with no underlying error.
// Its text matters: cloudWrites() expects the alert to show exactly "The server said no.", and the
// log rows expect the same words after the domain and code.
Platform::AccountAuthenticationError serverError(int code)
{
    return {{QString::fromLatin1(Platform::AccountAuthenticationController::errorDomain), code, u"The server said no."_qs},
            std::nullopt};
}

} // namespace

// Lets Road be a test data column, for addColumn<Road>() and QFETCH. The macro has to stand at
// global scope, after the enum is complete.
Q_DECLARE_METATYPE(Road)

class TestPrivacyAnalyticsService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Declared after the machine, so that it is also destroyed first if cleanup() has not already
    // released both.
    std::unique_ptr<PrivacyAnalyticsService> service;

    Simulated::SimulatedPlatform& platform() { return machine->platform(); }
    // Creates the service under test. Its constructor already reads some settings, so a test
    // prepares the platform's stored and forced values before calling this. The reference is good
    // until the next make() or cleanup().
    PrivacyAnalyticsService& make()
    {
        service = std::make_unique<PrivacyAnalyticsService>();
        return *service;
    }
    // Writes straight to the simulated store, past the service and its authorization. A failed
    // QVERIFY here marks the test as failed but by default returns from this helper alone, not
    // from the test that called it.
    void store(const QString& key, bool on) { QVERIFY(platform().diagnosticsSubmission().store(key, on)); }

    // Runs the change through an administrator's authorization that ends on the road, and waits
    // until the authorization is over.
    void authorize(Road road, const std::function<void()>& change)
    {
        QWindow window;
        AuthenticationWindowHost host(&window);
        // Without a registered host there is no window to put a prompt on, which is the whole of
        // the noView road.
        if (road != Road::noView)
            host.registerHost();
        // The answer is queued before the change starts, because the prompt is answered by the
        // simulation and not by the test.
        auto& prompts = platform().prompts();
        if (road == Road::cancelled)
            prompts.cancelNextPrompt();
        else
            prompts.answerNextPrompt(u"admin"_qs, road == Road::wrongPassword ? QByteArray("wrong") : kAdminPassword);
        if (road == Road::writerFails)
            platform().diagnosticsSubmission().failNextWrite();
        // The inner block matters: leaving it destroys the QFile, which flushes and closes it, so
        // the broken content is on disk before change() runs.
        if (road == Road::forcedValuesUnreadable) {
            // What a profile forces can no longer be read: no write may pass it.
            QFile forced(platform().machine().managedDir() + u"/com.orvane.SubmitDiagInfo.plist"_qs);
            QVERIFY(forced.open(QIODevice::WriteOnly));
            forced.write("not a property list");
        }
        // Counting begun prompts keeps the wait from ending too early: before the prompt opens,
        // isShowing() is false as well. Both parts are needed, one more prompt than before and
        // none left on the window. This ends with the prompt, not with the write, so callers still
        // wait for the settings themselves.
        const int before = prompts.promptsBegun();
        change();
        if (road != Road::noView)
            QTRY_VERIFY(prompts.promptsBegun() == before + 1 && !prompts.isShowing(&window));
        host.unregisterHost();
    }

    // A cloud account; with `primary` the one the service looks at.
    void addAccount(Accounts::NewAccount account) { QVERIFY(!platform().cloudAccounts().addAccount(account)); }
    // An account that meets the conditions for showing setting 5. Tests change one field at a time
    // from here, so a hidden setting can be put down to that field. The identifier "ALT-1" is the
    // one storedCloudValue() asks for.
    static Accounts::NewAccount qualifying()
    {
        Accounts::NewAccount account;
        account.name = u"morgan@example.org"_qs;
        account.alternateDirectoryID = u"ALT-1"_qs;
        account.primary = true;
        return account;
    }
    // Reads the stored value through a controller of its own, so it shows what the account server
    // holds and not what the switch says. A failed read or a missing key both give an invalid
    // QVariant, which equals the QVariant() of the "missing" row in cloudValue().
    QVariant storedCloudValue()
    {
        auto controller = Platform::accountAuthentication().makeController();
        return controller->configurationValues({kNimbraKey}, u"ALT-1"_qs).values.value_or(QVariantMap()).value(kNimbraKey);
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so stored values,
    // forced keys, queued failures and prompt counts do not carry over from one row to the next.
    void init()
    {
        machine = std::make_unique<TestMachine>();
        QString error;
        QVERIFY(platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error));
        // The pane model's rights, which changing machine-wide preferences needs.
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
    }
    // The service goes first because it works against the machine's simulated platform, which must
    // outlive it.
    void cleanup()
    {
        service.reset();
        machine.reset();
    }

    // Setting 4 and 3 are read at creation; settings 1 and 4 again with each page, which also
    // takes setting 2 back to off and unusable until the voice assistant answers.
    void creationAndPage()
    {
        store(Diagnostics::kAutoSubmitKey, true);
        store(Diagnostics::kAppDeveloperSubmitKey, true);
        QVERIFY(Platform::audioDonation().setEnabled(true));
        auto& analytics = make();
        // Setting 1 is stored as on but still reads as off, since it is first read with the page.
        // Setting 4 already shows its stored value, yet is unusable because its use depends on
        // setting 1.
        QVERIFY(!analytics.shareDovraAnalytics());
        QVERIFY(analytics.hexlumeOptIn());
        QVERIFY(!analytics.hexlumeOptInEnabled());
        QVERIFY(analytics.improveAssistiveVoiceFeatures());
        QVERIFY(analytics.hideNimbraAnalytics());
        QVERIFY(!analytics.nimbraAnalyticsEnabled());
        QCOMPARE(analytics.id(), u"ANALYTICS"_qs);
        QCOMPARE(analytics.elementKey(), std::optional<QStringList>(QStringList{u"Privacy_Analytics"_qs}));

        // Changed behind the service's back, so the next contentView() has to read again: setting
        // 4 turns from on to off, and becomes usable because setting 1 is now read as on.
        store(Diagnostics::kAppDeveloperSubmitKey, false);
        const ServiceContentView page = analytics.contentView();
        QCOMPARE(page.source.fileName(), u"PrivacyAnalyticsServiceView.qml"_qs);
        QCOMPARE(page.model.data(), &analytics);
        QVERIFY(analytics.shareDovraAnalytics());
        QVERIFY(!analytics.hexlumeOptIn());
        QVERIFY(analytics.hexlumeOptInEnabled());

        QVERIFY(platform().voiceAssistantSettings().storeStatus(1));
        // Runs the event loop until the coroutine has finished, so the checks that follow need no
        // waiting of their own.
        QCoro::waitFor(analytics.updateVelnaDictation());
        QVERIFY(analytics.improveVelnaDictation() && analytics.improveVelnaDictationEnabled());
        // A second page resets setting 2 even though its status was read and is still stored as 1.
        // Whoever shows the page must ask the assistant again.
        analytics.contentView();
        QVERIFY(!analytics.improveVelnaDictation() && !analytics.improveVelnaDictationEnabled());
    }

    // Setting 1 changes only after an administrator agreed and the writer took it; turning it off
    // turns setting 4 off too. Anything else leaves both settings and logs nothing of its own.
    void diagnostics_data()
    {
        QTest::addColumn<bool>("startOn");
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("changed");
        QTest::newRow("turned off") << true << Road::password << true;
        QTest::newRow("turned on") << false << Road::password << true;
        QTest::newRow("wrong password") << true << Road::wrongPassword << false;
        QTest::newRow("cancelled") << true << Road::cancelled << false;
        QTest::newRow("no view to ask") << true << Road::noView << false;
        QTest::newRow("writer fails") << true << Road::writerFails << false;
        QTest::newRow("forced values unreadable") << true << Road::forcedValuesUnreadable << false;
    }
    void diagnostics()
    {
        QFETCH(bool, startOn);
        QFETCH(Road, road);
        QFETCH(bool, changed);
        // App developers start on in all rows. That way "turned off" can show them going off, and
        // "turned on" can show that they are left alone.
        store(Diagnostics::kAutoSubmitKey, startOn);
        store(Diagnostics::kAppDeveloperSubmitKey, true);
        auto& analytics = make();
        analytics.contentView();
        QCOMPARE(analytics.hexlumeOptInEnabled(), startOn);

        LogCapture log;
        // Counts critical lines logged from the service's own functions. Lines that the
        // authorization or the platform write for a refused prompt are left out, so they cannot
        // upset the count.
        const auto serviceErrors = [&] {
            QStringList lines;
            for (const LogCapture::Entry& entry : log.entries()) {
                if (entry.type == QtCriticalMsg && entry.function.contains(u"PrivacyAnalyticsService"_qs))
                    lines.append(entry.message);
            }
            return lines;
        };
        authorize(road, [&] { analytics.setShareDovraAnalytics(!startOn); });
        // A refused write is logged once it is answered.
        const int refusals = road == Road::writerFails || road == Road::forcedValuesUnreadable ? 1 : 0;
        // For the roads that expect no line this passes at once, which proves little about a late
        // line. The same count is therefore compared again at the end, after the settings have
        // settled.
        QTRY_COMPARE(serviceErrors().size(), refusals);
        // For "turned off" (startOn true, changed true) this gives false; for "turned on" it gives
        // true; for "cancelled" the value stays at true.
        const bool expected = changed ? !startOn : startOn;
        // Waits, because the write can still be running when the prompt has closed. The next line
        // asks the platform directly, so a switch that moved without a stored value would fail.
        QTRY_COMPARE(analytics.shareDovraAnalytics(), expected);
        QCOMPARE(Platform::diagnosticsSubmission().autoSubmitEnabled(), expected);
        QCOMPARE(analytics.hexlumeOptInEnabled(), expected);
        // Off takes app developers off; on leaves them as they were.
        const bool appDevelopers = !(changed && startOn);
        // With startOn true and a changed value, appDevelopers is false. "turned on" has startOn
        // false and "wrong password" has changed false, so both expect true.
        QTRY_COMPARE(analytics.hexlumeOptIn(), appDevelopers);
        QCOMPARE(Platform::diagnosticsSubmission().appDeveloperSubmissionEnabled(), appDevelopers);
        QCOMPARE(serviceErrors().size(), refusals);

        // The command-line tool reads the same store independently of the service, and shows both
        // settings off after a single change of setting 1.
        if (road == Road::password && startOn) {
            QString out;
            QCOMPARE(machine->dovractl({u"analytics"_qs, u"show"_qs}, &out), 0);
            QVERIFY(out.startsWith(u"auto-submit\toff\napp-developer\toff\n"_qs));
        }
    }

    // Setting 4 alone: after authorization it changes, and setting 1 never does. An assignment of
    // the stored value asks for nothing.
    void appDevelopers()
    {
        store(Diagnostics::kAutoSubmitKey, true);
        store(Diagnostics::kAppDeveloperSubmitKey, true);
        auto& analytics = make();
        analytics.contentView();
        // Both assignments below repeat the stored value, and the prompt count must be the same
        // straight after them. An assignment that asked anyway would bother the user whenever a
        // switch is merely set to what it already shows.
        const int prompts = platform().prompts().promptsBegun();
        analytics.setHexlumeOptIn(true);
        analytics.setShareDovraAnalytics(true);
        QCOMPARE(platform().prompts().promptsBegun(), prompts);

        authorize(Road::password, [&] { analytics.setHexlumeOptIn(false); });
        QTRY_VERIFY(!analytics.hexlumeOptIn());
        QVERIFY(!Platform::diagnosticsSubmission().appDeveloperSubmissionEnabled());
        // The dependency runs one way: turning setting 1 off takes setting 4 along, but turning
        // setting 4 off leaves setting 1 on, both in the service and in the store.
        QVERIFY(analytics.shareDovraAnalytics());
        QVERIFY(Platform::diagnosticsSubmission().autoSubmitEnabled());
    }

    // Setting 2 reads as on only for the opted-in status, and is usable once read unless a
    // profile fixes it.
    void voiceAssistantStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("on");
        QTest::newRow("opted in") << 1 << true;
        QTest::newRow("opted out") << 2 << false;
        QTest::newRow("undetermined") << 0 << false;
        // A status outside the named ones must read as off too, so the service has to compare with
        // 1 and not test for non-zero.
        QTest::newRow("other") << 7 << false;
    }
    void voiceAssistantStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, on);
        QVERIFY(platform().voiceAssistantSettings().storeStatus(status));
        auto& analytics = make();
        analytics.contentView();
        QCoro::waitFor(analytics.updateVelnaDictation());
        QCOMPARE(analytics.improveVelnaDictation(), on);
        // Usable for all four statuses, including undetermined: what makes the switch usable is
        // that an answer came, not what the answer was.
        QVERIFY(analytics.improveVelnaDictationEnabled());
    }

    // A write sends the status with the service's source and reason and is stored once the
    // assistant took it; a failed write or read leaves the switch as it was, with an error line.
    void voiceAssistantWrites()
    {
        auto& analytics = make();
        analytics.contentView();
        QCoro::waitFor(analytics.updateVelnaDictation());
        {
            // While the gate is held the setter has returned but the write cannot finish, so the
            // check inside shows that setting 2 does not move ahead of the assistant. Settings 3
            // and 5 differ: assistiveVoice() and cloudWrites() see those switches move at once.
            const PoolGate gate;  // holds the write, however fast the assistant takes it
            analytics.setImproveVelnaDictation(true);
            QVERIFY(!analytics.improveVelnaDictation());
        }
        QTRY_VERIFY(analytics.improveVelnaDictation());
        const QVariantMap state = platform().voiceAssistantSettings().state().value();
        QCOMPARE(state.value(u"DataSharingStatus"_qs).toInt(), 1);
        QCOMPARE(state.value(u"ChangeSource"_qs).toInt(), 7);
        QCOMPARE(state.value(u"ChangeReason"_qs).toString(), u"privacy"_qs);
        QCOMPARE(state.value(u"PropagateToHomeAccessories"_qs).toBool(), false);

        LogCapture log;
        // Fails one request and is then used up, so it is armed directly before the call it is
        // meant for. The write count below stays at 1, since the failed write is not counted.
        platform().voiceAssistantSettings().failNextRequest();
        analytics.setImproveVelnaDictation(false);
        QTRY_COMPARE(log.count(u"The assistant’s settings service did not answer."_qs), 1);
        QVERIFY(analytics.improveVelnaDictation());
        QCOMPARE(platform().voiceAssistantSettings().writeCount(), 1);

        // The new page first takes the switch back to off and unusable. The failed read then
        // leaves it like that, which is why it reads as off below although the stored status is
        // still 1.
        analytics.contentView();
        platform().voiceAssistantSettings().failNextRequest();
        QCoro::waitFor(analytics.updateVelnaDictation());
        QCOMPARE(log.count(u"The assistant’s settings service did not answer."_qs), 2);
        QVERIFY(!analytics.improveVelnaDictation());
        QVERIFY(!analytics.improveVelnaDictationEnabled());
    }

    // Which forced keys fix which settings, whatever the forced value; asked once.
    void profiles_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("diagnosticsManaged");
        QTest::addColumn<bool>("voiceManaged");
        // A forced AutoSubmit fixes both diagnostics and the voice setting, while each of the next
        // two keys fixes one of them. The values vary because being forced is what counts, not
        // what is forced.
        QTest::newRow("auto-submit forced off") << u"com.orvane.SubmitDiagInfo"_qs << u"AutoSubmit"_qs << QVariant(false) << true << true;
        QTest::newRow("auto-submit forced on") << u"com.orvane.SubmitDiagInfo"_qs << u"AutoSubmit"_qs << QVariant(true) << true << true;
        QTest::newRow("diagnostic submission") << u"com.orvane.applicationaccess"_qs << u"allowDiagnosticSubmission"_qs
                                               << QVariant(true) << true << false;
        QTest::newRow("voice server logging") << u"com.orvane.assistant.managedconfiguration"_qs
                                              << u"allowVelnaServerLogging"_qs << QVariant(false) << false << true;
        QTest::newRow("unrelated key") << u"com.orvane.applicationaccess"_qs << u"allowOrvaneIntelligenceReport"_qs
                                       << QVariant(false) << false << false;
    }
    void profiles()
    {
        QFETCH(QString, domain);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, diagnosticsManaged);
        QFETCH(bool, voiceManaged);
        QVERIFY(platform().defaults().force(domain, key, value));
        QVERIFY(platform().voiceAssistantSettings().storeStatus(1));
        auto& analytics = make();
        QCOMPARE(analytics.isShareDovraAnalyticsManaged(), diagnosticsManaged);
        QCOMPARE(analytics.isImproveVelnaDictationManaged(), voiceManaged);
        analytics.contentView();
        QCoro::waitFor(analytics.updateVelnaDictation());
        // Being managed locks the switch but does not change its value: status 1 still reads as
        // on, and only the usable flag follows the profile.
        QVERIFY(analytics.improveVelnaDictation());
        QCOMPARE(analytics.improveVelnaDictationEnabled(), !voiceManaged);

        // Removing the forced key does not change the answers: the service keeps what it found the
        // first time it was asked. A test that needs another profile state needs a new service.
        QVERIFY(platform().defaults().unforce(domain, key));
        QCOMPARE(analytics.isShareDovraAnalyticsManaged(), diagnosticsManaged);
        QCOMPARE(analytics.isImproveVelnaDictationManaged(), voiceManaged);
    }

    // Setting 3: the switch writes; a change from another process moves it without a write
    // back, even where the setting announces unchanged writes; a failed write goes back.
    void assistiveVoice()
    {
        auto& donation = platform().audioDonation();
        // The setting now announces even a write that changes nothing. If the service answered an
        // announcement by writing the value back, writes would follow one another, and the write
        // count of 1 below would catch it.
        donation.setNotifiesUnchangedWrites(true);
        auto& analytics = make();
        QVERIFY(!analytics.improveAssistiveVoiceFeatures());
        LogCapture log;
        analytics.setImproveAssistiveVoiceFeatures(true);
        QVERIFY(analytics.improveAssistiveVoiceFeatures());
        QTRY_VERIFY(Platform::audioDonation().isEnabled());
        QTest::qWait(100);  // the setting's own announcement comes back
        QCOMPARE(donation.writeCount(), 1);
        QCOMPARE(log.count(u"improveAssistiveVoiceFeatures: true"_qs), 1);

        // The tool's write does not appear in donation.writeCount(), so the count staying at 1
        // afterwards means that the service followed the change without writing it again.
        QCOMPARE(machine->dovractl({u"analytics"_qs, u"assistive-voice"_qs, u"off"_qs}), 0);
        QTRY_VERIFY(!analytics.improveAssistiveVoiceFeatures());
        QTest::qWait(100);
        QCOMPARE(donation.writeCount(), 1);
        QCOMPARE(log.count(u"improveAssistiveVoiceFeatures: false"_qs), 1);

        // Overwriting the settings file with something unreadable makes the next write fail. It is
        // closed before the switch is set, so the content is on disk by then.
        QFile broken(machine->path() + u"/accessibility.plist"_qs);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("garbage");
        broken.close();
        analytics.setImproveAssistiveVoiceFeatures(true);
        QTRY_VERIFY(!analytics.improveAssistiveVoiceFeatures());
    }

    // When setting 5 is shown: only for a primary cloud account that is not managed, has an
    // alternate identifier, is reachable, and is not an under-age, legacy-student or level-5
    // account. Shown, it reads the value; hidden, it reads nothing.
    void cloudVisibility_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("line");
        // The expected log line tells which check decided the outcome, so a row cannot pass by
        // being hidden for the wrong reason.
        QTest::newRow("no account") << 0 << false << u"Nimbra is nil"_qs;
        QTest::newRow("none primary") << 1 << false << u"Nimbra is nil"_qs;
        QTest::newRow("managed") << 2 << false << u"Nimbra is managed / AccountID is nil"_qs;
        QTest::newRow("no alternate identifier") << 3 << false << u"Nimbra is managed / AccountID is nil"_qs;
        QTest::newRow("offline") << 4 << false << u"getUserInformation error: AccountAuthentication (-2): The account "
                                                  "server could not be reached. (underlying: URLLoading (-1009): This "
                                                  "computer has no network connection.)"_qs;
        // Being offline (-2) hides the setting, but another error while asking for user
        // information does not, nor does an empty answer. Compare the "offline" row above with
        // this one and the next.
        QTest::newRow("other user-information error") << 5 << true << u"getUserInformation error: AccountAuthentication "
                                                                       "(-3): The server said no."_qs;
        QTest::newRow("no user information") << 6 << true << u"getUserInformation error: nil"_qs;
        QTest::newRow("under age") << 7 << false << u"isUnderage: true"_qs;
        QTest::newRow("legacy student") << 8 << false << u"isLegacyStudent: true"_qs;
        QTest::newRow("level 4") << 9 << true << u"orvaneIDSecurityLevel: 4"_qs;
        QTest::newRow("level 5") << 10 << false << u"orvaneIDSecurityLevel: 5"_qs;
    }
    void cloudVisibility()
    {
        QFETCH(int, variant);
        QFETCH(bool, shown);
        QFETCH(QString, line);
        Accounts::NewAccount account = qualifying();
        // Variants 0 and 4 to 6 leave the account as it is: 0 adds none, and the others are set up
        // on the platform further down. Variant 1 adds its two non-primary accounts here, so the
        // common addAccount() below starts at 2.
        switch (variant) {
        case 0: break;
        case 1:
            account.primary = false;
            addAccount(account);
            account.name = u"other@example.org"_qs;
            account.alternateDirectoryID = u"ALT-2"_qs;
            addAccount(account);
            break;
        case 2: account.managed = true; break;
        case 3: account.alternateDirectoryID.reset(); break;
        case 7: account.underage = true; break;
        case 8: account.legacyStudent = true; break;
        case 9: account.securityLevel = 4; break;
        case 10: account.securityLevel = 5; break;
        default: break;
        }
        if (variant >= 2)
            addAccount(account);
        auto& accounts = platform().cloudAccounts();
        // A stored "1" makes the enabled switch proof of a read: shown, the switch turns on;
        // hidden, it stays off although the value is there. This comes before the platform is
        // taken offline.
        if (variant >= 2 && account.alternateDirectoryID)
            QVERIFY(!accounts.setConfigurationValue(account.name, kNimbraKey, u"1"_qs));
        if (variant == 4)
            QVERIFY(!accounts.setOffline(true));
        if (variant == 5)
            accounts.failNextUserInformation(serverError(Platform::AccountAuthenticationController::refused));
        if (variant == 6)
            accounts.answerNextUserInformationWithNothing();

        auto& analytics = make();
        // Captured from after creation, so the counts below cover the one update and nothing the
        // constructor may have logged.
        LogCapture log;
        QCoro::waitFor(analytics.updateNimbraAnalytics());
        // When the expected line is missing, the failure prints all captured messages, which shows
        // the check that was reached instead.
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(u'\n')));
        QCOMPARE(analytics.hideNimbraAnalytics(), !shown);
        QCOMPARE(analytics.nimbraAnalyticsEnabled(), shown);
        QCOMPARE(log.messages().filter(u"configurationInfo info:"_qs).size(), shown ? 1 : 0);
        // A value read is never written back.
        QCOMPARE(log.messages().filter(u"didSucceed"_qs).size(), 0);
    }

    // The value read: on for any non-zero integer text; a missing or non-text value, or a read
    // error, leaves what the switch had.
    void cloudValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("readError");
        QTest::addColumn<bool>("on");
        // The switch is on before each of these values is read, so "on" has two causes: "12" and
        // "-1" turn it on, while the missing value, the number and the read error leave it on.
        // "yes" counts as zero and turns it off.
        QTest::newRow("0") << QVariant(u"0"_qs) << false << false;
        QTest::newRow("1") << QVariant(u"1"_qs) << false << true;
        QTest::newRow("12") << QVariant(u"12"_qs) << false << true;
        QTest::newRow("-1") << QVariant(u"-1"_qs) << false << true;
        QTest::newRow("not a number") << QVariant(u"yes"_qs) << false << false;
        QTest::newRow("missing") << QVariant() << false << true;
        QTest::newRow("a number, not a text") << QVariant(qint64(0)) << false << true;
        QTest::newRow("read error") << QVariant(u"0"_qs) << true << true;
    }
    void cloudValue()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, readError);
        QFETCH(bool, on);
        addAccount(qualifying());
        auto& accounts = platform().cloudAccounts();
        QVERIFY(!accounts.setConfigurationValue(u"morgan@example.org"_qs, kNimbraKey, u"1"_qs));
        // The first read, of "1", brings the switch to on. Without it, a value that is ignored
        // could not be told from one read as off.
        auto& analytics = make();
        QCoro::waitFor(analytics.updateNimbraAnalytics());
        QVERIFY(analytics.nimbraAnalyticsEnabled());

        // Taking the account away and adding it again drops its stored "1", so the "missing" row
        // really has no value under the key.
        QVERIFY(!accounts.removeAccount(u"morgan@example.org"_qs));
        addAccount(qualifying());
        if (value.isValid())
            QVERIFY(!accounts.setConfigurationValue(u"morgan@example.org"_qs, kNimbraKey, value));
        if (readError)
            accounts.failNextConfigurationRead(serverError(Platform::AccountAuthenticationController::refused));
        QCoro::waitFor(analytics.updateNimbraAnalytics());
        QVERIFY(!analytics.hideNimbraAnalytics());
        QCOMPARE(analytics.nimbraAnalyticsEnabled(), on);
        // Reading must not write: the store still holds exactly what the row put there, with its
        // type. The queued read failure has been used up by the update above, so this read
        // succeeds.
        QCOMPARE(storedCloudValue(), value);
    }

    // A change of setting 5 is written as "1" or "0"; a refused one shows the alert and the
    // switch goes back to the stored value.
    void cloudWrites()
    {
        addAccount(qualifying());
        auto& analytics = make();
        QCoro::waitFor(analytics.updateNimbraAnalytics());
        QVERIFY(!analytics.nimbraAnalyticsEnabled());

        LogCapture log;
        analytics.setNimbraAnalyticsEnabled(true);
        // The switch moves at once and the write follows. That is why a refused write has to move
        // it back, as the second half of this test checks.
        QVERIFY(analytics.nimbraAnalyticsEnabled());
        QTRY_VERIFY(log.contains(u"didSucceed: true nil"_qs));
        QCOMPARE(storedCloudValue(), QVariant(u"1"_qs));
        QVERIFY(log.contains(u"Nimbra analytics enabled: true"_qs));

        platform().cloudAccounts().failNextConfigurationWrite(serverError(Platform::AccountAuthenticationController::refused));
        analytics.setNimbraAnalyticsEnabled(false);
        QTRY_VERIFY(analytics.isPresentingNimbraAnalyticsErrorAlert());
        // The alert carries the error's text alone, whereas the log line below also has the domain
        // and code.
        QCOMPARE(analytics.nimbraAnalyticsErrorDescription(), u"The server said no."_qs);
        // The failed write changed nothing in the store, so the switch returns to on, the "1"
        // written earlier.
        QVERIFY(analytics.nimbraAnalyticsEnabled());
        QCOMPARE(storedCloudValue(), QVariant(u"1"_qs));
        QVERIFY(log.contains(u"didSucceed: false AccountAuthentication (-3): The server said no."_qs));
    }

    // The page's appear action repeats both reads each time; the page has loaded once both
    // answered.
    void pageAppearance()
    {
        addAccount(qualifying());
        QVERIFY(platform().voiceAssistantSettings().storeStatus(1));
        auto& analytics = make();
        // Lives outside the loop, so the counts add up: one line after the first showing, two
        // after the second. A service that kept its first answer would stop at one.
        LogCapture log;
        for (int shown = 1; shown <= 2; ++shown) {
            analytics.contentView();
            analytics.pageAppeared();
            QTRY_VERIFY(analytics.pageLoaded());
            QVERIFY(analytics.improveVelnaDictationEnabled());
            QCOMPARE(log.count(u"getUserInformation error: nil"_qs), shown);
        }
    }

    // The about button: the disclosure link's title or the pane's own; it presents the same
    // disclosures on the window, and nothing without one.
    void aboutButton()
    {
        auto& analytics = make();
        QCOMPARE(analytics.aboutButtonTitle(), u"About Dovra Analytics & Privacy…"_qs);
        // With the disclosure gone the title falls back to the pane's own text on the next call,
        // so the title is looked up anew and not kept.
        platform().privacyDisclosure().withdraw(u"com.orvane.onboarding.improveastvoice"_qs);
        QCOMPARE(analytics.aboutButtonTitle(), qtTrId("ANALYTICS_ABOUT_BUTTON"));

        LogCapture log;
        analytics.presentAboutDisclosures(nullptr);
        QVERIFY(log.contains(u"Missing window!"_qs, QtCriticalMsg));
        // Checked before the real window is used, so the comparison at the end sees the one action
        // that the second call recorded.
        QVERIFY(Platform::actions().recorded().isEmpty());
        QWindow window;
        analytics.presentAboutDisclosures(&window);
        QCOMPARE(Platform::actions().recorded(),
                 QStringList{QStringLiteral("present privacy disclosure ") + analytics.legalDisclosureIdentifiers().join(u',')});
    }
};

// The macro supplies main() with a GUI application object, which the QWindow instances above need.
// The moc include after it is required because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestPrivacyAnalyticsService)
#include "tst_PrivacyAnalyticsService.moc"
