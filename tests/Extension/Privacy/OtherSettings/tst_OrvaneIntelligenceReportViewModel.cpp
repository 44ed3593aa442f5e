// One intelligence-report page's decisions: the owner's authentication before a change or an
// export while locked, the 420-second window on the platform clock, the disable prompt, the
// duration texts, and the export through the button to a file.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Authentication/DeviceOwnerAuthenticationWindow.h"
#include "Export/FileExporterPresenter.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportViewModel.h"
#include "Support/Localization.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QByteArray kOwnerPassword = "owner horse";
// Checking a password is slow by design, and slower on a busy machine.
constexpr int kPasswordCheck = 60000;
const QByteArray kReport = "{\"IntelligenceReport\":[{\"Feature\":\"Textcraft\"}]}\n";

// A save dialog that the test answers.
class ScriptedPresenter : public FileExporterPresenter {
public:
    void present(const QString& defaultFilename, Completion completion) override
    {
        proposed.append(defaultFilename);
        pending = std::move(completion);
    }
    void choose(const QString& path) { std::exchange(pending, {})({Outcome::Kind::chosen, QUrl::fromLocalFile(path), {}}); }
    QStringList proposed;
    Completion pending;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An eligible machine whose report keeps `stored` seconds, with a device owner, and one page.
struct Fixture {
    TestMachine machine;
    OrvaneIntelligenceReportService service;
    ScriptedPresenter presenter;
    OrvaneIntelligenceReportViewModel page{&presenter};

    explicit Fixture(double stored)
    {
        QString error;
        if (!machine.platform().directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error)
            || !machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs)
            || !store().setEligible(true, &error) || !store().setDuration(stored, &error)
            || !store().setReport(kReport, &error))
            qFatal("cannot set up the machine: %s", qPrintable(error));
        QSignalSpy read(&service, &OrvaneIntelligenceReportService::durationChanged);
        service.refresh();
        if (read.isEmpty() && !read.wait(10000))
            qFatal("the service did not read the store");
        page.setModel(&service);
    }
    Simulated::SimulatedIntelligenceReport& store() { return machine.platform().intelligenceReport(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
    double stored() { return store().duration(); }
    ReportDurationUIState duration() const { return service.duration(); }
};

} // namespace

class TestOrvaneIntelligenceReportViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    void durationLabel_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("off") << 0.0 << u"Off"_qs;
        QTest::newRow("15 minutes") << 900.0 << u"15 minutes"_qs;
        QTest::newRow("7 days") << 604800.0 << u"7 days"_qs;
        QTest::newRow("one of each") << 90060.0 << u"1 day, 1 hour, 1 minute"_qs;
        QTest::newRow("an hour") << 3600.0 << u"1 hour"_qs;
        QTest::newRow("rounded to minutes") << 5430.0 << u"1 hour, 31 minutes"_qs;
        QTest::newRow("under half a minute") << 20.0 << u"20"_qs;
        QTest::newRow("fraction") << 0.5 << u"0.5"_qs;
    }
    void durationLabel()
    {
        QFETCH(double, seconds);
        QTEST(OrvaneIntelligenceReportViewModel::durationLabel(seconds), "label");
    }

    // Locked: a change asks the owner; the page stays unlocked for 420 seconds after the
    // success, then asks again on a fresh context.
    void changeAsksWhileLocked()
    {
        Fixture f(604800);
        QCOMPARE(f.page.durationLabels(), (QStringList{u"15 minutes"_qs, u"7 days"_qs, u"Off"_qs}));
        QCOMPARE(f.page.selectedIndex(), 1);
        QVERIFY(!f.page.authenticated());

        f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        f.page.select(0);
        QCOMPARE(f.duration(), (ReportDurationUIState{900, 604800}));  // shown, not written
        QCOMPARE(f.page.selectedIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.page.authenticated(), kPasswordCheck);
        QCOMPARE(f.duration(), (ReportDurationUIState{900, 900}));
        QTRY_COMPARE(f.stored(), 900.0);
        QCOMPARE(f.prompts().promptsBegun(), 1);

        f.machine.advance(300s);
        f.page.select(1);  // within the window: nothing asked
        QCOMPARE(f.duration(), (ReportDurationUIState{604800, 604800}));
        QTRY_COMPARE(f.stored(), 604800.0);
        QCOMPARE(f.prompts().promptsBegun(), 1);

        f.machine.advance(120s);  // 420 s after the success
        QVERIFY(!f.page.authenticated());
        f.prompts().cancelNextPrompt();
        f.page.select(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts().promptsBegun(), 2, kPasswordCheck);
        // Cancelled: the picker goes back to what is in force.
        QTRY_COMPARE(f.duration(), (ReportDurationUIState{604800, 604800}));
        QCOMPARE(f.stored(), 604800.0);
        QVERIFY(!f.page.authenticated());
    }

    // Off asks first when locked, then prompts with the duration in force; Cancel keeps it,
    // OK writes 0 and the export is no longer offered.
    void turningOff()
    {
        Fixture f(604800);
        QVERIFY(f.page.exportEnabled());
        f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        f.page.select(2);
        QTRY_VERIFY_WITH_TIMEOUT(f.page.prompt(), kPasswordCheck);
        QCOMPARE(f.duration(), (ReportDurationUIState{0, 604800}));
        QVERIFY(f.page.promptMessage().contains(u"7 days"_qs));
        f.page.cancelPrompt();
        QVERIFY(!f.page.prompt());
        QCOMPARE(f.duration(), (ReportDurationUIState{604800, 604800}));
        QCOMPARE(f.page.selectedIndex(), 1);

        // Unlocked now: the prompt comes at once.
        f.page.select(2);
        QVERIFY(f.page.prompt());
        f.page.confirmPrompt();
        QCOMPARE(f.duration(), (ReportDurationUIState{0, 0}));
        QTRY_COMPARE(f.stored(), 0.0);
        QVERIFY(!f.page.exportEnabled());
        QCOMPARE(f.prompts().promptsBegun(), 1);
    }

    // Export while locked asks first and opens a window; while unlocked it asks nothing and
    // leaves the window as it is. The file holds the report's bytes.
    void exportAsksOnlyWhileLocked()
    {
        Fixture f(604800);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Orvane_Intelligence_Report.json"_qs);
        f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        f.page.exportButton()->press();
        QTRY_VERIFY_WITH_TIMEOUT(bool(f.presenter.pending), kPasswordCheck);
        QVERIFY(f.page.authenticated());
        QCOMPARE(f.presenter.proposed, QStringList{u"Orvane_Intelligence_Report.json"_qs});
        f.presenter.choose(path);
        QTRY_COMPARE(fileBytes(path), kReport);
        QTRY_VERIFY(!f.page.exportButton()->busy());

        f.machine.advance(400s);
        f.page.exportButton()->press();
        QTRY_VERIFY(bool(f.presenter.pending));
        f.presenter.choose(path);
        QTRY_VERIFY(!f.page.exportButton()->busy());
        QCOMPARE(f.prompts().promptsBegun(), 1);
        f.machine.advance(20s);  // the window was not restarted by the export
        QVERIFY(!f.page.authenticated());
    }

    // A refused authentication, a failing store and bytes that are not UTF-8 open no dialog
    // and leave an earlier file whole.
    void failedExports_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("owner cancels") << true << false << kReport;
        QTest::newRow("store fails") << false << true << kReport;
        QTest::newRow("not UTF-8") << false << false << QByteArray("{\"a\":\"\xff\xfe\"}");
    }
    void failedExports()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, storeFails);
        QFETCH(QByteArray, report);
        Fixture f(604800);
        QVERIFY(f.store().setExportFails(storeFails, nullptr));
        QVERIFY(f.store().setReport(report, nullptr));
        if (cancel)
            f.prompts().cancelNextPrompt();
        else
            f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        LogCapture log;
        f.page.exportButton()->press();
        QTRY_VERIFY_WITH_TIMEOUT(!f.page.exportButton()->busy(), kPasswordCheck);
        QVERIFY(!f.presenter.pending);
        QVERIFY(f.presenter.proposed.isEmpty());
        bool logged = false;
        for (const QString& line : log.messages())
            logged = logged || line.startsWith(u"Export failed with error "_qs);
        QVERIFY(logged);
        QCOMPARE(f.page.authenticated(), !cancel);
    }

    // A page made anew starts locked, whatever an earlier page did.
    void newPageStartsLocked()
    {
        Fixture f(900);
        f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        f.page.select(1);
        QTRY_VERIFY_WITH_TIMEOUT(f.page.authenticated(), kPasswordCheck);
        OrvaneIntelligenceReportViewModel other;
        other.setModel(&f.service);
        QVERIFY(!other.authenticated());
        QCOMPARE(other.selectedIndex(), 1);
    }
};

QTEST_MAIN(TestOrvaneIntelligenceReportViewModel)
#include "tst_OrvaneIntelligenceReportViewModel.moc"
