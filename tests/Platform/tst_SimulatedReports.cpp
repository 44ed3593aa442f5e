// The simulated sensitive-content preferences, intelligence report store and cloud-search report,
// and the dovractl verbs over them.

#include "TestMachine.h"

#include "Platform/Simulated/SimulatedCloudSearchReport.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedSensitiveContentPreferences.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {


// Starts one export and blocks until its future is finished, so a test can check the data or the
// error in the same expression. `waitForFinished` runs no event loop for this thread, so the store
// has to finish the export without needing one here. Each call asks for a new export and therefore
// shows the settings of that moment.
Platform::IntelligenceReportStore::ExportResult exported(Simulated::SimulatedIntelligenceReport& store)
{
    QFuture<Platform::IntelligenceReportStore::ExportResult> future = store.exportReport();
    future.waitForFinished();
    return future.result();
}

} // namespace

class TestSimulatedReports : public QObject {
    Q_OBJECT

private slots:
    // `args` holds the words after `sensitive-content`; the empty list runs no command and so pins
    // the defaults. The other rows also check independence: `on` changes the label to "On" but
    // leaves `available` false, and `available` leaves the label at "Off".
    void sensitiveContentVerbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("rowEnabled");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing set") << QStringList() << false << true << u"Off"_qs;
        QTest::newRow("available") << QStringList{u"available"_qs} << true << true << u"Off"_qs;
        QTest::newRow("on") << QStringList{u"on"_qs} << false << true << u"On"_qs;
        QTest::newRow("row disabled") << QStringList{u"row"_qs, u"disabled"_qs} << false << false << u"Off"_qs;
    }
    void sensitiveContentVerbs()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        Simulated::SimulatedSensitiveContentPreferences& preferences = machine.platform().sensitiveContent();
        // Both listeners are in place before dovractl runs, so a change announced early is counted
        // too.
        QSignalSpy changed(&preferences, &Simulated::SimulatedSensitiveContentPreferences::changed);
        int local = 0;
        QObject context;
        machine.platform().localCenter().addObserver(
            QString::fromLatin1(Platform::SensitiveContentPreferences::effectiveStoreChangedNotification), &context,
            [&local](const QString&, const QVariantMap&) { ++local; });
        // The command is skipped for the empty row because `sensitive-content` without a further
        // word is refused, as `refusedArguments` checks.
        if (!args.isEmpty())
            QCOMPARE(machine.dovractl(QStringList{u"sensitive-content"_qs} + args), 0);
        // These three checks come before the journal is polled here: the getters must already give
        // the new values, whether or not the notification has arrived.
        QTEST(preferences.featureEnabled(), "available");
        QTEST(preferences.rowEnabled(), "rowEnabled");
        QTEST(preferences.enabledLabel(), "label");
        if (!args.isEmpty()) {
            // Another process's change reaches this process's own center.
            machine.platform().systemCenter().pollJournal();
            // Runs the event loop until the observer has been called. A second call before the
            // check would make the count 2 and fail it. `changed` is compared without waiting, so
            // it must have been emitted by the time the observer's count is seen.
            QTRY_COMPARE(local, 1);
            QCOMPARE(changed.count(), 1);
        }
    }

    // Here `args` is the whole command line, verb included. The duration rows need more than a
    // number conversion: "week" does not convert, while "-1" and "inf" do convert to a double and
    // must be refused for their value.
    void refusedArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("sensitive-content, no word") << QStringList{u"sensitive-content"_qs};
        QTest::newRow("sensitive-content row, bad word") << QStringList{u"sensitive-content"_qs, u"row"_qs, u"grey"_qs};
        QTest::newRow("duration, negative") << QStringList{u"report"_qs, u"intelligence"_qs, u"duration"_qs, u"-1"_qs};
        QTest::newRow("duration, not a number") << QStringList{u"report"_qs, u"intelligence"_qs, u"duration"_qs, u"week"_qs};
        QTest::newRow("duration, infinite") << QStringList{u"report"_qs, u"intelligence"_qs, u"duration"_qs, u"inf"_qs};
        QTest::newRow("data, missing file") << QStringList{u"report"_qs, u"intelligence"_qs, u"data"_qs, u"/nonexistent/r.json"_qs};
        QTest::newRow("export-fails, bad word") << QStringList{u"report"_qs, u"intelligence"_qs, u"export-fails"_qs, u"maybe"_qs};
        QTest::newRow("cloud-search, bad state") << QStringList{u"report"_qs, u"cloud-search"_qs, u"visible"_qs};
        QTest::newRow("cloud-search, no state") << QStringList{u"report"_qs, u"cloud-search"_qs};
    }
    void refusedArguments()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        QString err;
        QVERIFY(machine.dovractl(args, nullptr, &err) != 0);
        QVERIFY(!err.trimmed().isEmpty());
        // Trimming removes the final line break, so zero remaining breaks means the message is a
        // single line.
        QCOMPARE(err.trimmed().count(u'\n'), 0);
        // A refused duration must not be stored; the other rows simply confirm that the starting
        // value of 0 stands.
        QCOMPARE(machine.platform().intelligenceReport().duration(), 0.0);
    }

    // What the verbs set is what the store answers and what `show` prints.
    void intelligenceReportVerbs()
    {
        TestMachine machine;
        Simulated::SimulatedIntelligenceReport& store = machine.platform().intelligenceReport();
        QCOMPARE(store.answer(Platform::EligibilityService::intelligenceReportDomain).answer,
                 Simulated::SimulatedIntelligenceReport::ineligibleAnswer);
        QTemporaryDir dir;
        const QString data = dir.filePath(u"report.json"_qs);
        const QByteArray bytes = "{\"IntelligenceReport\":[]}\n";
        {
            // The inner scope closes the file, which flushes its buffer, before dovractl is given
            // the path.
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        // The file exists by now, but the store has not been pointed at it, so the export is still
        // an empty JSON array and not an error.
        QCOMPARE(exported(store).data, QByteArray("[]"));
        for (const QStringList& verb : {QStringList{u"eligible"_qs}, QStringList{u"duration"_qs, u"900"_qs},
                                        QStringList{u"data"_qs, data}})
            QCOMPARE(machine.dovractl(QStringList{u"report"_qs, u"intelligence"_qs} + verb), 0);
        const Platform::EligibilityService::Answer answer = store.answer(Platform::EligibilityService::intelligenceReportDomain);
        QCOMPARE(answer.status, 0);
        QCOMPARE(answer.answer, Platform::EligibilityService::eligibleAnswer);
        QCOMPARE(store.duration(), 900.0);
        // The export is the file's bytes unchanged, including the final line break; reformatting
        // the JSON would fail here.
        QCOMPARE(exported(store).data, bytes);
        QString out;
        QCOMPARE(machine.dovractl({u"report"_qs, u"intelligence"_qs, u"show"_qs}, &out), 0);
        // `show` separates name and value with a tab and prints the duration 900.0 without
        // decimals.
        QVERIFY(out.contains(u"duration\t900\n"_qs));
        QVERIFY(out.contains(u"eligible\tyes\n"_qs));

        // The data and eligibility set above are still in place, so this shows that the failure
        // switch wins over a report that could be exported.
        QCOMPARE(machine.dovractl({u"report"_qs, u"intelligence"_qs, u"export-fails"_qs, u"on"_qs}), 0);
        const auto failed = exported(store);
        QVERIFY(failed.error);
        QCOMPARE(failed.error->code, int(Platform::IntelligenceReportStore::unavailable));
    }

    void cloudSearchVerbs_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("status");  // Platform::CloudSearchReport::Status; -1: the query fails
        QTest::newRow("hidden") << u"hidden"_qs << int(Platform::CloudSearchReport::Status::hidden);
        QTest::newRow("off") << u"off"_qs << int(Platform::CloudSearchReport::Status::visibleOff);
        QTest::newRow("on") << u"on"_qs << int(Platform::CloudSearchReport::Status::visibleOn);
        QTest::newRow("fails") << u"fails"_qs << -1;
    }
    void cloudSearchVerbs()
    {
        QFETCH(QString, state);
        QFETCH(int, status);
        TestMachine machine;
        QCOMPARE(machine.dovractl({u"report"_qs, u"cloud-search"_qs, state}), 0);
        QFuture<Platform::CloudSearchReport::StatusResult> future = machine.platform().cloudSearchReport().status();
        future.waitForFinished();
        const Platform::CloudSearchReport::StatusResult result = future.result();
        // An error must be present exactly when the row expects one: -1 gives true, and a real
        // status gives false. The status itself is compared only when there is no error.
        QCOMPARE(result.error.has_value(), status < 0);
        if (status >= 0)
            QCOMPARE(int(result.status), status);
    }
};

QTEST_MAIN(TestSimulatedReports)
#include "tst_SimulatedReports.moc"
