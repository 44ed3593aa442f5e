// The app-assessment bridge: the source read from the assessment's answers, writing a source
// (with the "Anywhere" warning), the last blocked item read from the rejection record, its
// shortened name, and every road of letting it run.

#include "LogCapture.h"
#include "TestAppSources.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/AssessmentService.h"
#include "Platform/Platform.h"
#include "Platform/SharedLog.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedAppLaunchService.h"
#include "Platform/Simulated/SimulatedDiagnosticMessages.h"
#include "Platform/Simulated/SimulatedExecutionPolicyService.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedFileBookmarks.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Security/Bridge/AnywhereWarningSheetPresenter.h"
#include "Security/Bridge/SecurityHelper.h"

#include <QTest>
#include <QThread>
#include <QWindow>

using Platform::AssessmentService;
using namespace TestAppSources;

namespace {

using Message = Simulated::SimulatedDiagnosticMessages::Message;

// The message expected after an answer to the warning sheet. Only the signature differs between
// the choices; the result stays "noop" for both. Tests compare whole messages, so a changed name,
// level or key fails them too.
Message anywhereChoice(const QString& choice)
{
    return {u"com.orvane.Tarvik.anywhereChoiceSheet"_qs,
            6,
            {{u"com.orvane.message.result"_qs, u"noop"_qs}, {u"com.orvane.message.signature"_qs, choice}}};
}

// Completions of one call: how many, the last flag, whether each ran on the GUI thread.
struct Outcome {
    // Counted and not just flagged, so that a completion called twice is caught.
    int calls = 0;
    bool success = false;
    bool onGuiThread = true;
    // The closure holds a pointer to this Outcome, which must therefore outlive the last call. The
    // tests wait for the completion before their local Outcome goes out of scope.
    DeniedApp::Completion completion()
    {
        return [this](bool succeeded) {
            ++calls;
            success = succeeded;
            // Once false it stays false, so a later call on the right thread cannot hide an
            // earlier one on the wrong thread.
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        };
    }
};

} // namespace

// Each test sets up the simulated platform first, by command or by arming a failure or an answer,
// then calls SecurityHelper or a DeniedApp. It then compares the outcome with what the platform
// recorded: the stored level, messages, prompts and actions.
class TestSecurityHelper : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        machine = std::make_unique<TestMachine>();
        addAdministrator(*machine);
        // The presenter is shared and outlives the machine. Without this reset, an unused answer
        // or the count of presented sheets would carry over into the next test.
        AnywhereWarningSheetPresenter::shared().resetForTesting();
    }
    void cleanup() { machine.reset(); }

    // Levels and sources are numbered differently, so each row pairs a stored level with the
    // source it must be read as. The failing operations then show how the answers combine.
    void currentSource_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("failing");  // operations whose next call fails
        QTest::addColumn<int>("source");
        const QString status = AssessmentService::kStatus;
        const QString developers = AssessmentService::kDeveloperID;
        const QString vetted = AssessmentService::kVetted;
        QTest::newRow("assessment off") << 0 << QStringList{} << int(AllowedAppSourcesAnywhere);
        QTest::newRow("Bazari only") << 1 << QStringList{} << int(AllowedAppSourcesBazari);
        QTest::newRow("identified developers") << 3 << QStringList{} << int(AllowedAppSourcesBazariAndIdentifiedDevelopers);
        // A failed answer counts as false.
        QTest::newRow("status fails") << 3 << QStringList{status} << int(AllowedAppSourcesAnywhere);
        // Level 3 also allows vetted apps. With the developer answer lost, that one is left and
        // decides the source.
        QTest::newRow("developers fail") << 3 << QStringList{developers} << int(AllowedAppSourcesBazariAndVetted);
        // Identified developers without vetted apps read as Bazari only.
        QTest::newRow("vetted apps off") << 3 << QStringList{vetted, vetted} << int(AllowedAppSourcesBazari);
        // The first failure rules out identified developers, the second question succeeds, and the
        // source becomes Bazari and vetted apps.
        QTest::newRow("vetted fails once") << 3 << QStringList{vetted} << int(AllowedAppSourcesBazariAndVetted);
    }
    void currentSource()
    {
        QFETCH(int, level);
        QFETCH(QStringList, failing);
        QFETCH(int, source);
        // The level is set through the command-line tool, whose result 0 means success.
        QCOMPARE(machine->dovractl({u"assessment"_qs, u"level"_qs, QString::number(level)}), 0);
        // Each entry arms one failure, so an operation named twice fails twice.
        for (const QString& operation : failing)
            machine->platform().assessment().failNextCall(operation);
        LogCapture log;
        QCOMPARE(int(SecurityHelper::currentlyAllowedAppSource()), source);
        // One message per failed answer. The count also falls short if an armed failure was not
        // used up, that is, if a question was not asked.
        QCOMPARE(log.messages().filter(u"The assessment's"_qs).size(), failing.size());
    }

    // Every road completes once, on the GUI thread; only a stored source completes with true.
    void settingASource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("from");    // the level stored before
        QTest::addColumn<bool>("anywhereAllowed");
        QTest::addColumn<int>("answer");  // the sheet's answer; 0: no sheet expected
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<int>("level");   // stored afterwards
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("choice");  // the diagnostics message's choice, or none
        // The answer column uses 0 for "no sheet", which works only as long as neither response
        // has that value.
        constexpr int allow = AnywhereWarningSheetPresenter::allowFromAnywhereResponse;
        constexpr int cancel = AnywhereWarningSheetPresenter::cancelResponse;
        // The source number is not the level: source 0 is stored as level 1, source 2 as level 3
        // and source 3 as level 0.
        QTest::newRow("Bazari") << 0 << 3 << true << 0 << false << 1 << true << QString();
        QTest::newRow("identified developers") << 2 << 1 << true << 0 << false << 3 << true << QString();
        QTest::newRow("anywhere, allowed") << 3 << 1 << true << allow << false << 0 << true << u"choseAnywhere"_qs;
        QTest::newRow("anywhere, cancelled") << 3 << 1 << true << cancel << false << 1 << false << u"choseCancel"_qs;
        // Where policy forbids Anywhere, the call ends before the sheet: no answer, no message,
        // and the level stays 1.
        QTest::newRow("anywhere, forbidden") << 3 << 1 << false << 0 << false << 1 << false << QString();
        // This source can be read from the assessment but not set. The call completes with false
        // and the level stays 3.
        QTest::newRow("vetted apps") << 1 << 3 << true << 0 << false << 3 << false << QString();
        QTest::newRow("not a source") << 7 << 3 << true << 0 << false << 3 << false << QString();
        QTest::newRow("write fails") << 0 << 3 << true << 0 << true << 3 << false << QString();
        // The choice is reported even though storing it fails, so the message tells what was
        // chosen and not what took effect.
        QTest::newRow("anywhere, write fails") << 3 << 1 << true << allow << true << 1 << false << u"choseAnywhere"_qs;
    }
    void settingASource()
    {
        QFETCH(int, source);
        QFETCH(int, from);
        QFETCH(bool, anywhereAllowed);
        QFETCH(int, answer);
        QFETCH(bool, failWrite);
        QFETCH(int, level);
        QFETCH(bool, success);
        QFETCH(QString, choice);
        QCOMPARE(machine->dovractl({u"assessment"_qs, u"level"_qs, QString::number(from)}), 0);
        if (!anywhereAllowed)
            QCOMPARE(machine->dovractl({u"policy"_qs, u"anywhere"_qs, u"forbid"_qs}), 0);
        // Armed after the starting level was set, so that the setup does not use up the failure.
        if (failWrite)
            machine->platform().administration().failNextLevelWrite();
        auto& sheet = AnywhereWarningSheetPresenter::shared();
        // Queued before the call, since nobody is there to answer once the sheet is asked for.
        if (answer)
            sheet.answerNext(AnywhereWarningSheetPresenter::Response(answer));

        // No view is on this window. The queued answer is what keeps the sheet from being
        // cancelled, as the next test shows by leaving it out.
        QWindow window;
        Outcome outcome;
        // The cast lets the table pass 7, a number that is no source.
        SecurityHelper::setCurrentlyAllowedAppSource(AllowedAppSources(source), &window, outcome.completion());
        QTRY_COMPARE(outcome.calls, 1);
        QTest::qWait(50);  // and only once
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.onGuiThread);
        QCOMPARE(outcome.success, success);
        // Read back from the platform, so a completion with true cannot stand in for a level that
        // was not stored.
        QCOMPARE(Platform::administration().appInstallationRestrictionLevel(), level);
        QCOMPARE(sheet.sheetsPresented(), answer ? 1 : 0);
        // The whole list is compared, which also shows that the roads without a sheet send no
        // message.
        QCOMPARE(machine->platform().diagnosticMessages().messages(),
                 choice.isEmpty() ? QList<Message>{} : QList<Message>{anywhereChoice(choice)});
    }

    // The sheet shows only on a view of the window it was asked for.
    void theSheetNeedsAViewOnTheWindow()
    {
        auto& sheet = AnywhereWarningSheetPresenter::shared();
        QWindow window;
        Outcome outcome;
        LogCapture log;
        // No answer is queued this time, so the presenter has to look for a view on the window and
        // finds none.
        SecurityHelper::setCurrentlyAllowedAppSource(AllowedAppSourcesAnywhere, &window, outcome.completion());
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(!outcome.success);
        // The sheet counts as presented although nothing could show it.
        QCOMPARE(sheet.sheetsPresented(), 1);
        QVERIFY(log.contains(u"No view can show the warning sheet on that window; it is cancelled."_qs));
        // The forced cancellation is reported just like a cancel by the user.
        QCOMPARE(machine->platform().diagnosticMessages().messages(), QList<Message>{anywhereChoice(u"choseCancel"_qs)});
    }

    // Ages are in seconds, negative ones lie ahead of the clock. The limit is somewhere between 69
    // minutes (4140 seconds) and 71 minutes (4260 seconds) and applies in both directions, so a
    // clock set back does not keep an old item on offer for long.
    void lastDeniedApp_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("offered");
        QTest::newRow("now") << qint64(0) << true;
        QTest::newRow("69 minutes ago") << qint64(69 * 60) << true;
        QTest::newRow("71 minutes ago") << qint64(71 * 60) << false;
        QTest::newRow("69 minutes ahead") << qint64(-69 * 60) << true;
        QTest::newRow("71 minutes ahead") << qint64(-71 * 60) << false;
    }
    void lastDeniedApp()
    {
        QFETCH(qint64, age);
        QFETCH(bool, offered);
        const QString tool = makeItem(*machine, u"Tool.app"_qs);
        const QString host = makeItem(*machine, u"Host.app"_qs);
        auto rejected = rejection(*machine, tool, age);
        // Every flag is set to true and a host is named, so that a field left at its default shows
        // up below.
        rejected.script = true;
        rejected.directApproval = true;
        rejected.weakSignature = true;
        rejected.hostAppPath = host;
        reject(*machine, rejected);
        // The lines looked for are debug messages, so the category's debug output is dealt with
        // before the call that writes them.
        DebugLines debug(lcSharedLog().categoryName());
        LogCapture log;
        const std::optional<DeniedApp::Record> record = SecurityHelper::lastDeniedApp();
        QVERIFY(log.contains(u"Fetching last denied app"_qs, QtDebugMsg));
        QCOMPARE(record.has_value(), offered);
        // Without a record there is nothing to dereference, so the field checks below must not be
        // reached.
        if (!offered) {
            QVERIFY(log.contains(u"Found no last denied app"_qs, QtDebugMsg));
            return;
        }
        // The item is Tool.app on disk; the name shown leaves out the extension, while the URL
        // keeps it.
        QCOMPARE(record->name, u"Tool"_qs);
        QCOMPARE(record->url, QUrl::fromLocalFile(tool));
        // Compared as an optional, so a missing host fails the check instead of being
        // dereferenced.
        QCOMPARE(record->hostAppURL, std::optional(QUrl::fromLocalFile(host)));
        QVERIFY(record->isScript && record->requiresDirectApproval && record->usesWeakSignature);
        QVERIFY(record->persistentIdentifier && !record->persistentIdentifier->isEmpty());
        QVERIFY(log.contains(u"Found last denied app: Tool "_qs + QUrl::fromLocalFile(tool).toString(), QtDebugMsg));
    }

    // The record comes from another process: a key of another kind counts as absent.
    void recordsOfAnotherKind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("isScript");
        QTest::addColumn<bool>("directApproval");
        QTest::addColumn<bool>("weakSignature");
        // The empty key changes nothing. This row is the baseline: all three flags are read as
        // true from an untouched record.
        QTest::newRow("as written") << QString() << QVariant() << true << true << true << true;
        // The time and the bookmark are essential: if either cannot be read, no item is offered at
        // all. A bad flag further down costs only that flag.
        QTest::newRow("time as text") << AssessmentService::kTimestampKey << QVariant(u"now"_qs) << false << false << false
                                      << false;
        QTest::newRow("bookmark as text") << AssessmentService::kBookmarkDataKey << QVariant(u"/tmp"_qs) << false << false
                                          << false << false;
        // The value is of the right kind here, bytes, but leads to no item, which has the same
        // result.
        QTest::newRow("bookmark of a gone item") << AssessmentService::kBookmarkDataKey << QVariant(QByteArray("/no/such"))
                                                 << false << false << false << false;
        // The text "19" is not taken for a number, so the item no longer counts as a script.
        QTest::newRow("prompt type as text") << AssessmentService::kPromptTypeKey << QVariant(u"19"_qs) << true << false
                                             << true << true;
        // A real of the same value is accepted, so the check is for a number and not for one exact
        // integer type.
        QTest::newRow("prompt type as a real") << AssessmentService::kPromptTypeKey << QVariant(19.0) << true << true << true
                                               << true;
        QTest::newRow("direct approval as a number") << AssessmentService::kDirectApprovalKey << QVariant(qint64(1)) << true
                                                     << true << false << true;
        // The mirror of the row above: there a number is no Boolean, here a Boolean is no number,
        // though QVariant would convert either.
        QTest::newRow("malware type as a Boolean") << AssessmentService::kMalwareTypeKey << QVariant(true) << true << true
                                                   << true << false;
    }
    void recordsOfAnotherKind()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, offered);
        QFETCH(bool, isScript);
        QFETCH(bool, directApproval);
        QFETCH(bool, weakSignature);
        auto rejected = rejection(*machine, makeItem(*machine, u"Tool"_qs));
        // All flags start as true, so a value that is rejected shows as exactly one of them
        // turning false.
        rejected.script = rejected.directApproval = rejected.weakSignature = true;
        reject(*machine, rejected);
        auto& assessment = machine->platform().assessment();
        // Starts from the well-formed record and replaces one key, so the row's result can only
        // come from that key.
        QVariantMap record = *assessment.lastRejectionRecord();
        if (!key.isEmpty())
            record.insert(key, value);
        QString error;
        QVERIFY(assessment.storeRejectionRecord(record, &error));
        const std::optional<DeniedApp::Record> denied = SecurityHelper::lastDeniedApp();
        QCOMPARE(denied.has_value(), offered);
        // The rows that offer nothing end here; their remaining false columns are fillers and are
        // not compared.
        if (!denied)
            return;
        QCOMPARE(denied->isScript, isScript);
        QCOMPARE(denied->requiresDirectApproval, directApproval);
        QCOMPARE(denied->usesWeakSignature, weakSignature);
    }

    void failuresAreLogged()
    {
        LogCapture log;
        machine->platform().assessment().failNextCall(AssessmentService::kRecallReject);
        QVERIFY(!SecurityHelper::lastDeniedApp());
        // Exactly one line: the failure is neither swallowed nor reported twice.
        QCOMPARE(log.messages().filter(u"### Error:Assessment (-1)"_qs).size(), 1);

        // A host app that is gone leaves the item without one, and is logged.
        auto rejected = rejection(*machine, makeItem(*machine, u"Tool"_qs));
        // The host has to exist while the rejection is recorded and goes away only afterwards. The
        // record then holds a bookmark that was good once and no longer resolves.
        rejected.hostAppPath = makeItem(*machine, u"Gone.app"_qs);
        reject(*machine, rejected);
        QVERIFY(QFile::remove(*rejected.hostAppPath));
        log.clear();
        const std::optional<DeniedApp::Record> denied = SecurityHelper::lastDeniedApp();
        // A lost host does not cost the item its offer, unlike a lost bookmark of the item itself.
        QVERIFY(denied && !denied->hostAppURL);
        QCOMPARE(log.messages().filter(u"### Error:FileBookmarks (-1)"_qs).size(), 1);
    }

    // Lengths count UTF-16 units. Up to 32 a name stays as it is; above that the first 10 and last
    // 10 units remain, joined by an ellipsis.
    void shortenedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString digits = u"0123456789"_qs;
        const QString ellipsis(QChar(0x2026));
        // 10 + 12 + 10 units is exactly the limit, so nothing is cut.
        QTest::newRow("32 units") << digits + u"abcdefghijkl"_qs + digits << digits + u"abcdefghijkl"_qs + digits;
        // One unit more and the result drops to 10 + 1 + 10 = 21.
        QTest::newRow("33 units") << digits + u"abcdefghijklm"_qs + digits << digits + ellipsis + digits;
        QTest::newRow("40 units") << digits + u"abcdefghijklmnopqrst"_qs + digits << digits + ellipsis + digits;
        // A character of two units across either end of the cut goes whole.
        const QString face = u"\U0001F600"_qs;
        // The face fills the tenth and eleventh units. Cutting after ten would leave half a
        // surrogate pair, so only the nine digits before it stay.
        QTest::newRow("pair at the start") << u"012345678"_qs + face + u"abcdefghijklmnopqrst"_qs + digits
                                           << u"012345678"_qs + ellipsis + digits;
        // The last ten units would begin with the second half of the face, so only the nine digits
        // after it stay.
        QTest::newRow("pair at the end") << digits + u"abcdefghijklmnopqrst"_qs + face + u"123456789"_qs
                                         << digits + ellipsis + u"123456789"_qs;
        // Here the cut falls between the 9 and its combining accent. Both are one character to a
        // reader, so the 9 goes as well and nine digits remain.
        QTest::newRow("accent at the start") << u"0123456789\u0301"_qs + u"abcdefghijklmnopqrst"_qs + digits
                                             << u"012345678"_qs + ellipsis + digits;
    }
    void shortenedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(DeniedApp::shortenedName(name), shown);
    }

    // Every road of letting the item run: what asks for a password, what is recorded, and the
    // completion (once, on the GUI thread).
    void allowRoads_data()
    {
        QTest::addColumn<bool>("script");
        QTest::addColumn<bool>("directApproval");
        QTest::addColumn<bool>("newOverrides");     // the platform feature
        QTest::addColumn<bool>("overridesOffered");
        QTest::addColumn<int>("prompt");            // 0 none expected, 1 answered, -1 cancelled
        QTest::addColumn<QString>("action");        // the start of the recorded action, or none
        QTest::addColumn<bool>("success");
        // An item without direct approval is simply opened, after a password as long as the new
        // overrides are off.
        QTest::newRow("app") << false << false << false << true << 1 << u"open "_qs << true;
        QTest::newRow("app, new overrides") << false << false << true << true << 0 << u"open "_qs << true;
        QTest::newRow("app, prompt cancelled") << false << false << false << true << -1 << QString() << false;
        // With approval required, an app has the user's intent recorded and is not opened by this
        // call.
        QTest::newRow("app needing approval") << false << true << true << true << 0 << u"record the user's intent"_qs << true;
        // A script asks for the password even with the new overrides on; compare the app in the
        // row above.
        QTest::newRow("script needing approval") << true << true << true << true << 1 << u"add an override"_qs << true;
        // The password is accepted, but there is no override to add. The call fails after the
        // prompt and records nothing.
        QTest::newRow("script, no overrides") << true << true << false << false << 1 << QString() << false;
        QTest::newRow("script without approval") << true << false << false << true << 1 << u"open "_qs << true;
    }
    void allowRoads()
    {
        QFETCH(bool, script);
        QFETCH(bool, directApproval);
        QFETCH(bool, newOverrides);
        QFETCH(bool, overridesOffered);
        QFETCH(int, prompt);
        QFETCH(QString, action);
        QFETCH(bool, success);
        auto& platform = machine->platform();
        platform.featureFlags().setEnabled(u"SystemPolicy"_qs, u"NewTarvikOverrides"_qs, newOverrides);
        QString error;
        QVERIFY(platform.executionPolicy().setOffersOverrides(overridesOffered, &error));
        // The prompt's answer is queued before the call; with 0 nothing is queued, because no
        // prompt may appear.
        if (prompt > 0)
            platform.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        else if (prompt < 0)
            platform.prompts().cancelNextPrompt();
        const QString tool = makeItem(*machine, u"Tool"_qs);
        // The record is filled by position. Its first three fields are all flags, so changing
        // their order would still compile and quietly swap their meaning here.
        DeniedApp app({directApproval, false, script, u"Tool"_qs, QUrl::fromLocalFile(tool), std::nullopt, QByteArray("id")});

        QWindow window;
        Outcome outcome;
        app.allowInWindow(&window, outcome.completion());
        QTRY_COMPARE(outcome.calls, 1);
        QTest::qWait(50);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.onGuiThread);
        QCOMPARE(outcome.success, success);
        // A cancelled prompt was begun too, so -1 counts as one just like 1.
        QCOMPARE(platform.prompts().promptsBegun(), prompt == 0 ? 0 : 1);
        const QStringList recorded = Platform::actions().recorded();
        QCOMPARE(recorded.size(), action.isEmpty() ? 0 : 1);
        // An expected action also guards first(), which must not be called on an empty list.
        if (!action.isEmpty())
            QVERIFY2(recorded.first().startsWith(action), qPrintable(recorded.first()));
        // No host app is given in this test, so the default application opens the item. The flags
        // are compared exactly: any change to them fails here.
        if (action == u"open "_qs)
            QVERIFY2(recorded.first().endsWith(u"with the default application (flags 0x4010001)"_qs), qPrintable(recorded.first()));
    }

    void allowFailures()
    {
        auto& platform = machine->platform();
        // With the new overrides on, an app needing no approval is opened without a password, so
        // the launch failures below are reached without a prompt.
        platform.featureFlags().setEnabled(u"SystemPolicy"_qs, u"NewTarvikOverrides"_qs, true);
        const QString tool = makeItem(*machine, u"Tool"_qs);
        const QString host = makeItem(*machine, u"Host.app"_qs);
        QWindow window;
        LogCapture log;

        // No window: logged, and false at once.
        DeniedApp app({false, false, false, u"Tool"_qs, QUrl::fromLocalFile(tool), QUrl::fromLocalFile(host), std::nullopt});
        Outcome noWindow;
        app.allowInWindow(nullptr, noWindow.completion());
        // Checked without waiting: with no window the completion runs before the call returns.
        QCOMPARE(noWindow.calls, 1);
        QVERIFY(!noWindow.success);
        QCOMPARE(log.messages().filter(u":: Missing window"_qs).size(), 1);

        // The launch fails; the app named as host is the one asked to open the item.
        platform.appLaunch().failNextOpen(Platform::AppLaunchService::launchFailed);
        Outcome launch;
        app.allowInWindow(&window, launch.completion());
        QTRY_COMPARE(launch.calls, 1);
        QVERIFY(!launch.success);
        // launchFailed appears in the log as its number, -3.
        QCOMPARE(log.messages().filter(u"failed with status -3"_qs).size(), 1);
        Outcome opened;
        // The same item is tried again. The armed failure is used up, so a failed launch is shown
        // not to spoil the item.
        app.allowInWindow(&window, opened.completion());
        QTRY_COMPARE(opened.calls, 1);
        QVERIFY(opened.success);
        QVERIFY(Platform::actions().recorded().last().contains(u" with "_qs + QUrl::fromLocalFile(host).toString()));

        // A prompt already on the window: logged, and false.
        window.create();
        // A foreign prompt that keeps the window occupied until it is cancelled below.
        Simulated::SimulatedPrompts::Request busy;
        busy.submit = [](const QString&, const QByteArray&, Simulated::SimulatedPrompts::Verdict verdict) { verdict(true, {}, {}); };
        busy.cancel = [] {};
        QVERIFY(platform.prompts().begin(&window, busy));
        // It has to be a script: with the new overrides on, an app would be opened without a
        // prompt and never meet the busy window.
        DeniedApp script({true, false, true, u"Tool"_qs, QUrl::fromLocalFile(tool), std::nullopt, QByteArray("id")});
        Outcome shown;
        script.allowInWindow(&window, shown.completion());
        QTRY_COMPARE(shown.calls, 1);
        QVERIFY(!shown.success);
        QCOMPARE(log.messages().filter(u"Authentication already being shown with error: AdministrationLibrary (-3)"_qs).size(), 1);
        platform.prompts().cancelNextPrompt();
        // The window must be free again, or the last case would fail for the reason just tested
        // and prove nothing.
        QTRY_VERIFY(!platform.prompts().isShowing(&window));

        // The item goes away while the password is asked for.
        platform.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        // On the heap, so that it can be deleted while its request is still under way.
        auto* gone = new DeniedApp({true, false, true, u"Tool"_qs, QUrl::fromLocalFile(tool), std::nullopt, QByteArray("id")});
        Outcome vanished;
        gone->allowInWindow(&window, vanished.completion());
        // Deleted before the event loop runs again. What arrives for the prompt later must not
        // touch the item, yet the caller still has to hear back.
        delete gone;
        QTRY_COMPARE(vanished.calls, 1);
        // False although the correct password was queued: with the item gone, nothing is left to
        // run.
        QVERIFY(!vanished.success);
    }

private:
    // Made anew by init() and dropped by cleanup(), so no stored level, record or armed failure
    // lasts beyond one data row.
    std::unique_ptr<TestMachine> machine;
};

// The tests use windows and qApp, which the application object created by this macro provides.
QTEST_MAIN(TestSecurityHelper)
#include "tst_SecurityHelper.moc"
