/*
 * Checks how a consent change or removal reaches the database, by bundle or by path, and what
 * follows for an app that is running. Each test builds its own TestMachine first, because
 * KonsaWrites and Platform::konsa() work on that machine's database, then makes the call and reads
 * back the records, the log or the running apps. The alert manager outlives a machine and is reset
 * before each test. Time moves when a test advances it, so the delay before an app is reopened can
 * be checked to the millisecond.
 */
#include "LogCapture.h"
#include "TestMachine.h"

#include "Support/AlertManager.h"
#include "Platform/ActionLog.h"
#include "Platform/KonsaService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace std::chrono_literals;
using Simulated::SimulatedKonsaService;

namespace {

// Gives each camera record as "identifier type value". Type 0 is a bundle ID and type 1 a path;
// value 2 is allowed and 0 denied, so "com.meetly.client 0 2" is an app allowed by bundle. The
// lines are read straight after the call, so the callback must have run by then. Sorting makes the
// result independent of the database's order.
QStringList camera()
{
    QStringList lines;
    Platform::konsa().recordsByServices({u"kKonsaServiceCamera"_qs}, [&](Platform::KonsaRecordPtr r, std::optional<QString>) {
        // The callback can be handed a null record, which adds no line.
        if (r)
            lines << u"%1 %2 %3"_qs.arg(r->subject->identifier).arg(r->subject->type).arg(r->authorizationValue);
    });
    lines.sort();
    return lines;
}

} // namespace

class TestKonsaWrites : public QObject {
    Q_OBJECT

private slots:
    void init() { AlertManager::shared().resetForTesting(); }

    void writeGoesByBundleThenPath_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("record");  // "%path" stands for the app's path
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("by bundle") << u"installed"_qs << true << u"com.meetly.client 0 0"_qs << QStringList{};
        // The single refusal hits the bundle write, so the path write goes through: the call
        // succeeds, yet an error is logged and the record has type 1.
        QTest::newRow("bundle write fails") << u"fail one write"_qs << true << u"%path 1 0"_qs
                                            << QStringList{u"Error. Fall back to path %path"_qs};
        QTest::newRow("no bundle at the path") << u"bare tool"_qs << true << u"/opt/tool 1 0"_qs << QStringList{};
        // The old value 2 stays, because the managed record refuses the bundle write and the path
        // write fails too.
        QTest::newRow("managed: both writes refused")
            << u"managed"_qs << false << u"com.meetly.client 0 2"_qs
            << QStringList{u"Error. Fall back to path %path"_qs, u"KonsaAccessSetForPath failed (%path)"_qs};
    }

    void writeGoesByBundleThenPath()
    {
        QFETCH(QString, situation);
        QFETCH(bool, succeeded);
        QFETCH(QString, record);
        QFETCH(QStringList, errors);
        TestMachine machine;
        QString path = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        if (situation == u"managed"_qs)
            QCOMPARE(machine.platform().konsa().put(SimulatedKonsaService::StoredRecord::make(
                         u"kKonsaServiceCamera"_qs, {u"com.meetly.client"_qs, 0}, Platform::kKonsaAuthorizationFull, true)),
                     SimulatedKonsaService::WriteResult::Done);
        if (situation == u"fail one write"_qs)
            machine.platform().konsa().failNextWrite();
        // Nothing is installed at this path, so the bundle step is skipped and no fallback is
        // logged. The Meetly app installed above plays no part in this row.
        if (situation == u"bare tool"_qs)
            path = u"/opt/tool"_qs;

        // Capturing starts after the setup, so the counts below cover the call under test alone.
        LogCapture log;
        // Without a service key no quit prompt can result, whatever the app is doing.
        const auto outcome = KonsaWrites::setApplicationEnabled(u"kKonsaServiceCamera"_qs, false, path, std::nullopt);
        QCOMPARE(outcome.succeeded, succeeded);
        QVERIFY(!outcome.quitPrompt);
        // The app's path is known only at run time, so the table holds %path and it is filled in
        // here.
        QCOMPARE(camera(), QStringList{QString(record).replace(u"%path"_qs, path)});
        for (const QString& error : std::as_const(errors))
            QVERIFY2(log.contains(QString(error).replace(u"%path"_qs, path), QtCriticalMsg), qPrintable(log.messages().join(u'\n')));
        const bool byBundle = situation != u"bare tool"_qs;
        // The bundle write is tried exactly once, even when it fails, and not at all for the bare
        // tool.
        QCOMPARE(log.messages().filter(u"KonsaAccessSetForBundle(kKonsaServiceCamera, "_qs).size(), byBundle ? 1 : 0);
        if (errors.isEmpty())
            QVERIFY(!log.messages().join(u'\n').contains(u"Fall back"_qs));
    }

    void quitPromptOnlyForRunningAppsOfPromptingServices_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("prompts");
        QTest::addColumn<bool>("enabled");
        // An empty title means that no prompt is expected.
        QTest::addColumn<QString>("title");
        QTest::newRow("revoke") << true << true << false << u"\u201cMeetly\u201d can keep using the camera until it quits"_qs;
        QTest::newRow("grant") << true << true << true << u"\u201cMeetly\u201d can use the camera after it quits"_qs;
        QTest::newRow("service does not prompt") << true << false << false << QString();
        QTest::newRow("not running") << false << true << false << QString();
    }

    void quitPromptOnlyForRunningAppsOfPromptingServices()
    {
        QFETCH(bool, running);
        QFETCH(bool, prompts);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        if (running)
            QVERIFY(machine.platform().workspace().launchApplication(u"com.meetly.client"_qs));
        LogCapture log;
        // The key decides whether the service prompts: with std::nullopt even a running app gives
        // no prompt.
        const auto outcome = KonsaWrites::setApplicationEnabled(u"kKonsaServiceCamera"_qs, enabled, path,
                                                                prompts ? std::optional<QString>(u"CAMERA"_qs) : std::nullopt);
        QVERIFY(outcome.succeeded);  // the write happens either way
        // There was no record before, so the write creates one: 2 for a grant, 0 for a revoke.
        QCOMPARE(camera(), QStringList{u"com.meetly.client 0 %1"_qs.arg(enabled ? 2 : 0)});
        QCOMPARE(outcome.quitPrompt.has_value(), !title.isEmpty());
        if (outcome.quitPrompt) {
            const AlertDescription& prompt = *outcome.quitPrompt;
            QCOMPARE(prompt.id, u"com.meetly.client"_qs);
            // The finished text is in localizedTitle, so title has to stay unset.
            QVERIFY(!prompt.title);
            QCOMPARE(prompt.localizedTitle, std::optional<QString>(title));
            QVERIFY(prompt.message && prompt.message->contains(u"Meetly"_qs));
            QVERIFY(!prompt.primaryButtonTitle);
        }
        // The nil line is expected when the service prompts but the app is not running.
        if (prompts && !running)
            QVERIFY(log.contains(u"bundleID: com.meetly.client path: %1 appAlert: nil"_qs.arg(path), QtInfoMsg));
    }

    void quitAppQuitsEveryInstanceAndReopens()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        const QString path = workspace.installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        // Launched twice on purpose: two instances under one bundle ID must both quit and both
        // come back.
        QVERIFY(workspace.launchApplication(u"com.meetly.client"_qs));
        QVERIFY(workspace.launchApplication(u"com.meetly.client"_qs));
        const auto prompt = KonsaWrites::quitRunningApplication(u"com.meetly.client"_qs, false, path, u"CAMERA"_qs);
        QVERIFY(prompt);

        auto& alerts = AlertManager::shared();
        alerts.enqueue(*prompt);
        QTRY_VERIFY(alerts.hasAlert());
        // Runs the prompt's primary action, which quits the instances at once; the check below
        // does not wait.
        alerts.pressPrimary();
        QVERIFY(workspace.runningApplications(u"com.meetly.client"_qs).isEmpty());
        QCOMPARE(Platform::actions().recorded().filter(u"quit application com.meetly.client"_qs).size(), 2);

        // The reopen is due after 3000 ms. At 2999 ms nothing may have started, and the short wait
        // lets the event loop deliver a reopen that came too early. The last millisecond then
        // triggers it.
        machine.advance(2999ms);
        QTest::qWait(20);
        QVERIFY(workspace.runningApplications(u"com.meetly.client"_qs).isEmpty());
        machine.advance(1ms);
        QTRY_COMPARE(workspace.runningApplications(u"com.meetly.client"_qs).size(), 2);  // one reopen per quit instance
        QCOMPARE(workspace.runningApplications(u"com.meetly.client"_qs).first().path, path);
    }

    void appWithoutRecordQuitsButIsNotReopened()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        const QString path = workspace.installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        QVERIFY(workspace.launchApplication(u"com.meetly.client"_qs));
        // Deleting the bundle while the app runs leaves the instance alive but nothing to reopen
        // it from.
        QVERIFY(QDir(path).removeRecursively());
        const auto prompt = KonsaWrites::quitRunningApplication(u"com.meetly.client"_qs, true, path, u"CAMERA"_qs);
        QVERIFY(prompt);
        // Called directly, without the alert manager, since only the action matters here.
        prompt->primaryAction();
        QVERIFY(workspace.runningApplications(u"com.meetly.client"_qs).isEmpty());
        // Well past the 3 s reopen delay, so an app that is still absent was not just slow.
        machine.advance(5s);
        QTest::qWait(50);
        QVERIFY(workspace.runningApplications(u"com.meetly.client"_qs).isEmpty());
    }

    void forgetApplication_data()
    {
        QTest::addColumn<QString>("stored");  // "bundle", "path" or "none"
        QTest::addColumn<bool>("bare");       // no bundle at the path
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("fellBack");
        QTest::newRow("by bundle") << u"bundle"_qs << false << true << false;
        // The bundle reset finds no record and fails, so the path is tried and removes it. Success
        // and a logged fallback go together here.
        QTest::newRow("bundle record missing, path record removed") << u"path"_qs << false << true << true;
        // Without a bundle the path is used at once, so no fallback is logged.
        QTest::newRow("bare executable: path only") << u"path"_qs << true << true << false;
        // The app has a bundle, so both ways are tried; with no record for either, the result is
        // false.
        QTest::newRow("nothing stored") << u"none"_qs << false << false << true;
    }

    void forgetApplication()
    {
        QFETCH(QString, stored);
        QFETCH(bool, bare);
        QFETCH(bool, removed);
        QFETCH(bool, fellBack);
        TestMachine machine;
        const QString path = bare ? u"/opt/tool"_qs
                                  : machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        auto& konsa = Platform::konsa();
        // The record is written straight to the database under the chosen identity, so the test
        // does not depend on how setApplicationEnabled() picks one.
        if (stored == u"bundle"_qs)
            QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs, true));
        else if (stored == u"path"_qs)
            QVERIFY(konsa.setForPath(u"kKonsaServiceCamera"_qs, path, true));
        LogCapture log;
        QCOMPARE(KonsaWrites::forgetApplication(u"kKonsaServiceCamera"_qs, path), removed);
        // Holds for all four rows, including the one where nothing was stored and the call returns
        // false.
        QVERIFY(camera().isEmpty());
        QCOMPARE(log.contains(u"KonsaAccessResetForBundle failed, trying path..."_qs, QtCriticalMsg), fellBack);
    }
};

QTEST_MAIN(TestKonsaWrites)
#include "tst_KonsaWrites.moc"
