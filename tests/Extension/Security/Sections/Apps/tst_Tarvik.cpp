// The allowed-app-sources model: what it reads when it is made, every road of a change of the
// source (written, refused, cancelled, failed), and the rejections and profiles it follows.

#include "LogCapture.h"
#include "PoolGate.h"
#include "PostCounter.h"
#include "PostedCalls.h"
#include "TestAppSources.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/AssessmentService.h"
#include "Platform/ConfigurationProfiles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Security/Bridge/AnywhereWarningSheetPresenter.h"
#include "Security/Sections/Apps/Tarvik.h"
#include "Support/PendingLoads.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace TestAppSources;

// Drives a Tarvik against a simulated machine and compares what it shows with what the platform
// stores and what is logged. A test brings the machine to its starting state through dovractl or
// the simulated services, and where the first read matters it does so before making the model,
// which reads at creation. Reads and writes end later, so an expected result is awaited with the
// QTRY macros, while a result that must not come is checked only after a wait, a drained queue or
// settled loads.
class TestTarvik : public QObject {
    Q_OBJECT

private slots:
    // A new machine for each row keeps a stored level, a rejection or an unused prompt answer from
    // reaching the next one. The sheet presenter is shared by the whole process and outlives the
    // machine, so it has to be reset separately.
    void init()
    {
        machine = std::make_unique<TestMachine>();
        addAdministrator(*machine);
        AnywhereWarningSheetPresenter::shared().resetForTesting();
    }
    void cleanup() { machine.reset(); }

    // Stored level 3 must be shown as Bazari and identified developers, 1 as Bazari alone and 0 as
    // anywhere. Forcing EnableAssessment or AllowIdentifiedDevelopers makes the source imposed.
    // The last row forces AllowEverything in the same domain and expects no imposition, so a
    // forced key is not enough by itself.
    void readAtCreation_data()
    {
        QTest::addColumn<QStringList>("forced");  // keys of com.orvane.systempolicy.control
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("anywhere");
        QTest::addColumn<bool>("rules");
        QTest::addColumn<bool>("imposed");
        QTest::addColumn<int>("source");
        QTest::newRow("as shipped") << QStringList{} << 3 << true << false << false
                                    << int(AllowedAppSourcesBazariAndIdentifiedDevelopers);
        QTest::newRow("assessment forced") << QStringList{u"EnableAssessment"_qs} << 1 << false << true << true
                                           << int(AllowedAppSourcesBazari);
        QTest::newRow("developers forced") << QStringList{u"AllowIdentifiedDevelopers"_qs} << 0 << true << false << true
                                           << int(AllowedAppSourcesAnywhere);
        QTest::newRow("another key forced") << QStringList{u"AllowEverything"_qs} << 3 << true << false << false
                                            << int(AllowedAppSourcesBazariAndIdentifiedDevelopers);
    }
    void readAtCreation()
    {
        QFETCH(QStringList, forced);
        QFETCH(int, level);
        QFETCH(bool, anywhere);
        QFETCH(bool, rules);
        QFETCH(bool, imposed);
        QFETCH(int, source);
        auto& platform = machine->platform();
        // Forced keys, level, anywhere policy and rule profile are all in place before the model
        // exists, so the values it shows after loading come from its first read and not from a
        // notification.
        for (const QString& key : forced)
            QVERIFY(platform.defaults().force(Tarvik::kPolicyDomain, key, true));
        QCOMPARE(machine->dovractl({u"assessment"_qs, u"level"_qs, QString::number(level)}), 0);
        QCOMPARE(machine->dovractl({u"policy"_qs, u"anywhere"_qs, anywhere ? u"allow"_qs : u"forbid"_qs}), 0);
        if (rules)
            QCOMPARE(machine->dovractl({u"profile"_qs, u"install"_qs, u"rule"_qs}), 0);

        // The optional lets the gate be opened in the middle of the test. While it is closed the
        // source must be kUnknownSource; without it the read could end first and that check would
        // fail now and then.
        std::optional<PoolGate> gate(std::in_place);  // holds the read, however fast the policy answers
        Tarvik tarvik;
        QCOMPARE(tarvik.allowedAppSource(), Tarvik::kUnknownSource);
        QVERIFY(!tarvik.lastDeniedApp());
        gate.reset();
        QTRY_VERIFY(tarvik.loaded());
        QCOMPARE(int(tarvik.allowedAppSource()), source);
        QCOMPARE(tarvik.isAllowedAppSourceImposed(), imposed);
        QCOMPARE(tarvik.isAnywhereSourceAllowed(), anywhere);
        QCOMPARE(tarvik.areTolmeroProfilesInstalled(), rules);
        QVERIFY(!tarvik.lastDeniedApp());  // read on the section's appearance
    }

    // Every road of a change: what is stored, what the model shows afterwards, how many prompts.
    void changes_data()
    {
        QTest::addColumn<int>("from");      // the level stored before
        QTest::addColumn<int>("chosen");    // the source chosen
        QTest::addColumn<QString>("road");  // how the authorization and the write go
        QTest::addColumn<int>("level");     // stored afterwards
        QTest::addColumn<int>("shown");     // the source shown afterwards
        QTest::addColumn<int>("prompts");
        QTest::addColumn<bool>("rereads");  // the last blocked item is read again after the bridge answered
        QTest::addColumn<QString>("logged");
        constexpr int bazari = AllowedAppSourcesBazari;
        constexpr int developers = AllowedAppSourcesBazariAndIdentifiedDevelopers;
        constexpr int anywhere = AllowedAppSourcesAnywhere;
        const QString authError = u"Authentication error: "_qs;
        // Choosing the source already shown ends before authorization: no prompt, no second read,
        // no change signal. The password that changes() queues for this row stays unused.
        QTest::newRow("the same source") << 3 << developers << u"password"_qs << 3 << developers << 0 << false << QString();
        QTest::newRow("Bazari") << 3 << bazari << u"password"_qs << 1 << bazari << 1 << true << QString();
        QTest::newRow("identified developers") << 1 << developers << u"password"_qs << 3 << developers << 1 << true
                                               << QString();
        // Here and in the next two rows authorization fails. The level stays 3 and the source goes
        // back to identified developers, but the last blocked item is not read, unlike in the rows
        // that get past authorization.
        QTest::newRow("wrong password") << 3 << bazari << u"wrong password"_qs << 3 << developers << 1 << false
                                        << authError + u"AdministrationLibrary (-2)"_qs;
        QTest::newRow("prompt cancelled") << 3 << bazari << u"cancel"_qs << 3 << developers << 1 << false
                                          << authError + u"AdministrationLibrary (-1)"_qs;
        QTest::newRow("no view to ask in") << 3 << bazari << u"no view"_qs << 3 << developers << 0 << false << authError;
        // Authorization succeeds and the write does not, so the old source returns as after a
        // wrong password, yet the blocked item is read again because the bridge did answer.
        QTest::newRow("write fails") << 3 << bazari << u"write fails"_qs << 3 << developers << 1 << true
                                     << u"was not stored"_qs;
        QTest::newRow("anywhere, allowed") << 3 << anywhere << u"allow from anywhere"_qs << 0 << anywhere << 1 << true
                                           << QString();
        // The administrator is still asked once in this row, although cancelling the sheet leaves
        // level 3 in place. An empty last column means that the log is not checked.
        QTest::newRow("anywhere, cancelled") << 3 << anywhere << u"cancel the sheet"_qs << 3 << developers << 1 << true
                                             << QString();
        // A source that cannot be chosen here costs one prompt as well; then it is turned down
        // with a log line and the model falls back to identified developers.
        QTest::newRow("vetted apps") << 3 << int(AllowedAppSourcesBazariAndVetted) << u"password"_qs << 3 << developers
                                     << 1 << true << u"is not offered"_qs;
    }
    void changes()
    {
        QFETCH(int, from);
        QFETCH(int, chosen);
        QFETCH(QString, road);
        QFETCH(int, level);
        QFETCH(int, shown);
        QFETCH(int, prompts);
        QFETCH(bool, rereads);
        QFETCH(QString, logged);
        auto& platform = machine->platform();
        QCOMPARE(machine->dovractl({u"assessment"_qs, u"level"_qs, QString::number(from)}), 0);
        // Refused before the model was made: it learns of it only by reading again.
        reject(*machine, rejection(*machine, makeItem(*machine, u"Tool"_qs)));

        QWindow window;
        AuthenticationWindowHost host(&window);
        if (road != u"no view"_qs)
            host.registerHost();
        Tarvik tarvik;
        QTRY_VERIFY(tarvik.loaded());
        const int initial = int(tarvik.allowedAppSource());

        // Answers for the prompt and the sheet are queued before the source is set, because the
        // setter starts the whole road and nothing in the test could answer in between.
        if (road == u"wrong password"_qs)
            platform.prompts().answerNextPrompt(u"admin"_qs, "not it");
        else if (road == u"cancel"_qs)
            platform.prompts().cancelNextPrompt();
        else
            platform.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        // Armed after the starting level was stored, so the failure hits the model's own write and
        // not the setup.
        if (road == u"write fails"_qs)
            platform.administration().failNextLevelWrite();
        if (road == u"allow from anywhere"_qs)
            AnywhereWarningSheetPresenter::shared().answerNext(AnywhereWarningSheetPresenter::allowFromAnywhereResponse);
        if (road == u"cancel the sheet"_qs)
            AnywhereWarningSheetPresenter::shared().answerNext(AnywhereWarningSheetPresenter::cancelResponse);

        LogCapture log;
        // Made after loading, so the step from the unknown source to the one first read is not
        // counted.
        QSignalSpy changed(&tarvik, &Tarvik::allowedAppSourceChanged);
        tarvik.setAllowedAppSource(AllowedAppSources(chosen));
        QCOMPARE(int(tarvik.allowedAppSource()), chosen);  // shown at once
        // The rejection from before the model was made can appear only through a new read, so its
        // arrival proves that the bridge's answer has been handled.
        if (rereads)
            QTRY_VERIFY(tarvik.lastDeniedApp());
        // Where the choice is kept this holds at once and proves little; the pause further down is
        // what would catch a late reversal.
        QTRY_COMPARE(int(tarvik.allowedAppSource()), shown);
        QTRY_COMPARE(platform.administration().appInstallationRestrictionLevel(), level);
        QTest::qWait(100);  // time for a late write or read to change the source shown
        QCOMPARE(int(tarvik.allowedAppSource()), shown);
        QCOMPARE(platform.prompts().promptsBegun(), prompts);  // a refusal is not asked again
        // A kept choice signals once, a reverted one twice. With a wrong password the source goes
        // from developers to Bazari and back, which makes 2; choosing developers while developers
        // is shown makes 0.
        QCOMPARE(changed.size(), chosen == initial ? 0 : (shown == chosen ? 1 : 2));
        // For the rows without a second read this is the real check: the rejected item exists on
        // the machine and must still be unknown to the model.
        QCOMPARE(bool(tarvik.lastDeniedApp()), rereads);
        // The flag may be up while an old source is being put back, but it must be down once the
        // road has ended, whichever way it went.
        QVERIFY(!tarvik.isResettingSettingOnError());
        if (!logged.isEmpty())
            QVERIFY2(!log.messages().filter(logged).isEmpty(), qPrintable(log.messages().join(u'\n')));
    }

    void rejectionsAreFollowed()
    {
        const QString tool = makeItem(*machine, u"Tool"_qs);
        LogCapture log;
        {
            // The inner block ends the model's life while the machine and the log capture go on,
            // which the second half of the test depends on.
            Tarvik tarvik;
            QCOMPARE(machine->dovractl({u"assessment"_qs, u"reject"_qs, tool}), 0);
            QTRY_VERIFY(tarvik.lastDeniedApp());
            QCOMPARE(tarvik.lastDeniedApp()->name(), u"Tool"_qs);
            QVERIFY(log.contains(u"Denied app notification"_qs, QtInfoMsg));
            DeniedApp* shown = tarvik.lastDeniedApp();
            // The same item again keeps its object; a cleared one goes.
            QCOMPARE(machine->dovractl({u"assessment"_qs, u"reject"_qs, tool}), 0);
            // The pointer comparison below would pass even before the second notification arrived.
            // Waiting for two log lines, and then for the read to end, makes sure that the model
            // had its chance to replace the object.
            QTRY_COMPARE(log.count(u"Denied app notification"_qs), 2);
            QTRY_VERIFY(PendingLoads::shared().settled());  // the read the notification began has ended
            QCOMPARE(tarvik.lastDeniedApp(), shown);
            QCOMPARE(machine->dovractl({u"assessment"_qs, u"clear"_qs}), 0);
            QTRY_VERIFY(!tarvik.lastDeniedApp());
        }
        // A notification after the model is gone reaches nothing.
        log.clear();
        // With the model gone there is nothing of its own to wait for, so a separate counter shows
        // that the posts were delivered: one from the dovractl call, one posted directly.
        PostCounter posts(Platform::systemCenter(), Platform::AssessmentService::kRejectionChangedNotification);
        QCOMPARE(machine->dovractl({u"assessment"_qs, u"reject"_qs, tool}), 0);
        Platform::systemCenter().post(Platform::AssessmentService::kRejectionChangedNotification);
        QTRY_COMPARE(posts.count(), 2);  // both posts have reached the center's observers
        // Queued calls and reads have to finish before the log is searched, or a late reaction
        // would be missed.
        QVERIFY(waitForPostedCalls() && PendingLoads::shared().settled());
        QVERIFY(!log.contains(u"Denied app notification"_qs));
    }

    void profilesAreFollowed()
    {
        // The first read must be over before the profile list is written, since otherwise it could
        // pick up the rule type and spoil the later checks for false.
        Tarvik tarvik;
        QTRY_VERIFY(tarvik.loaded());
        // A rule profile installed without telling anyone.
        QVERIFY(Platform::PropertyList::writeFile(machine->path() + u"/profiles.plist"_qs,
                                                  QVariantMap{{u"InstalledTypes"_qs, QStringList{u"com.orvane.systempolicy.rule"_qs}}}));
        LogCapture log;
        auto& center = Platform::distributedCenter();
        const QString name = Platform::ConfigurationProfiles::kChangedNotification;
        // Only a list of texts naming rule profiles reads again; only a list of texts is logged.
        center.post(name, {{u"ProfileTypes"_qs, QStringList{u"com.orvane.wifi"_qs}}});
        // A post without ProfileTypes, one with a bare text and one whose list also holds the
        // number 7 are ignored whole, even where the rule type is named.
        center.post(name, {});
        center.post(name, {{u"ProfileTypes"_qs, u"com.orvane.systempolicy.rule"_qs}});
        center.post(name, {{u"ProfileTypes"_qs, QVariantList{u"com.orvane.systempolicy.rule"_qs, 7}}});
        // The four have been handled, and anything they began to read has been read.
        QVERIFY(waitForPostedCalls());
        QTRY_VERIFY(PendingLoads::shared().settled());
        QVERIFY(log.contains(u"Received InstalledProfilesDidChangeNotification with [\"com.orvane.wifi\"]"_qs, QtInfoMsg));
        QCOMPARE(log.messages().filter(u"Received InstalledProfilesDidChangeNotification"_qs).size(), 1);
        // The list on disk already names the rule type, so a read begun by one of the four posts
        // would have turned this true.
        QVERIFY(!tarvik.areTolmeroProfilesInstalled());

        // One rule type among others is enough to start a read, and that read finds the profile
        // written earlier.
        center.post(name, {{u"ProfileTypes"_qs, QStringList{u"com.orvane.wifi"_qs, u"com.orvane.systempolicy.rule"_qs}}});
        QTRY_VERIFY(tarvik.areTolmeroProfilesInstalled());
        // From another process, as the profile daemon posts it.
        QCOMPARE(machine->dovractl({u"profile"_qs, u"remove"_qs, u"rule"_qs}), 0);
        QTRY_VERIFY(!tarvik.areTolmeroProfilesInstalled());
    }

private:
    std::unique_ptr<TestMachine> machine;
};

// QTEST_MAIN supplies the application object that the QWindow and the event loop need. The class
// has Q_OBJECT in a .cpp, so the .moc include has to stay after it.
QTEST_MAIN(TestTarvik)
#include "tst_Tarvik.moc"
