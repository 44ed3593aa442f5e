// The intelligence report's service against a simulated machine: eligibility, the stored
// duration and the picker's options, writes only of settled states, the profile's veto.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Support/Localization.h"

#include "Platform/Simulated/SimulatedIntelligenceReport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Durations = QList<double>;

// The machine is declared before the service, so it exists when the service is constructed and is
// still there when the service is destroyed.
struct Fixture {
    TestMachine machine;
    OrvaneIntelligenceReportService service;

    Simulated::SimulatedIntelligenceReport& store() { return machine.platform().intelligenceReport(); }
    // The spy is attached before the call, so a signal sent during refresh() counts too. The wait
    // of up to ten seconds is entered only when none has come yet.
    void refresh()
    {
        QSignalSpy read(&service, &OrvaneIntelligenceReportService::durationChanged);
        service.refresh();
        QVERIFY(!read.isEmpty() || read.wait(10000));
    }
    // Lets the writes asked for so far land: a refresh reads after them.
    void settle() { refresh(); }
};

} // namespace

class TestOrvaneIntelligenceReportService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    void startsHiddenAndOff()
    {
        // Nothing is refreshed here, so these are the values a service holds before it has read
        // the store.
        Fixture f;
        QVERIFY(!f.service.isAvailable());
        // The first number is the duration picked, the second the one in force. They differ while
        // a change is pending and are equal once it is settled.
        QCOMPARE(f.service.duration(), (ReportDurationUIState{0, 0}));
        QCOMPARE(f.service.durationOptions(), (Durations{900, 604800, 0}));
        QCOMPARE(f.service.id(), u"ORVANE_INTELLIGENCE_REPORT"_qs);
        QCOMPARE(f.service.elementKey(), std::optional<QStringList>(QStringList{u"Privacy_OrvaneIntelligenceReport"_qs}));
        QCOMPARE(f.store().writeCount(), 0);
    }

    // A reload shows what the store holds and writes nothing back.
    void refreshReadsTheStoredDuration_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<Durations>("options");
        QTest::newRow("seven days") << 604800.0 << Durations{900, 604800, 0};
        QTest::newRow("off") << 0.0 << Durations{900, 604800, 0};
        // 3600 is not a standard duration, so it goes in front of the three, which keep their
        // order.
        QTest::newRow("an hour, set elsewhere") << 3600.0 << Durations{3600, 900, 604800, 0};
    }
    void refreshReadsTheStoredDuration()
    {
        QFETCH(double, stored);
        Fixture f;
        QVERIFY(f.store().setDuration(stored, nullptr));
        // Counted after the test's own call on the store, so the comparison at the end covers just
        // what the refresh does.
        const int writes = f.store().writeCount();
        f.refresh();
        QCOMPARE(f.service.duration(), (ReportDurationUIState{stored, stored}));
        QTEST(f.service.durationOptions(), "options");
        // The extra 3600 belongs to this service's options; the shared standard list still has
        // three entries.
        QCOMPARE(OrvaneIntelligenceReportService::standardDurations, (Durations{900, 604800, 0}));
        QCOMPARE(f.store().writeCount(), writes);
    }

    void eligibility_data()
    {
        QTest::addColumn<bool>("eligible");
        QTest::newRow("eligible") << true;
        QTest::newRow("not eligible") << false;
    }
    void eligibility()
    {
        QFETCH(bool, eligible);
        Fixture f;
        QVERIFY(f.store().setEligible(eligible, nullptr));
        f.refresh();
        QCOMPARE(f.service.isAvailable(), eligible);
        // Any other domain fails the query.
        QVERIFY(f.store().answer(121).status != 0);
    }

    // Only a settled state reaches the store.
    void pendingStatesAreNotWritten()
    {
        Fixture f;
        QVERIFY(f.store().setDuration(604800, nullptr));
        f.refresh();
        const int writes = f.store().writeCount();
        // Off is picked while seven days stay in force: 0 and 604800 differ, so the state is
        // pending.
        f.service.setDuration({0, 604800});
        // Without this wait the count could be compared before a mistaken write had landed.
        f.settle();
        QCOMPARE(f.store().writeCount(), writes);
        QCOMPARE(f.store().duration(), 604800.0);

        // Pending, then settled at 0: the two calls together add one write, and the store goes
        // from 604800 to 0.
        f.service.setDuration({0, 604800});
        f.service.setDuration({0, 0});
        QTRY_COMPARE(f.store().writeCount(), writes + 1);
        QCOMPARE(f.store().duration(), 0.0);
        f.service.setDuration({900, 900});
        f.settle();
        QCOMPARE(f.store().duration(), 900.0);
        QCOMPARE(f.service.duration(), (ReportDurationUIState{900, 900}));
    }

    // A write the store refuses is reported, and the picker shows the stored value again.
    void refusedWriteShowsTheStoredValue()
    {
        Fixture f;
        QVERIFY(f.store().setDuration(604800, nullptr));
        f.refresh();
        LogCapture log;
        // Armed before the change, since it applies to the next write.
        f.store().failNextWrite();
        f.service.setDuration({900, 900});
        // Polled, because the refusal comes back after the call: 900 has to give way to the stored
        // 604800 in both numbers.
        QTRY_COMPARE(f.service.duration(), (ReportDurationUIState{604800, 604800}));
        QCOMPARE(f.store().duration(), 604800.0);
        // The warning names the refused 900, not the value shown again.
        QVERIFY(log.contains(u"Could not store the intelligence report's duration 900"_qs, QtWarningMsg));
    }

    void allowedByProfile_data()
    {
        QTest::addColumn<QStringList>("force");  // dovractl pref force … VALUE; empty: not forced
        QTest::addColumn<bool>("allowed");
        const QStringList key{u"pref"_qs, u"force"_qs, u"com.orvane.applicationaccess"_qs, u"allowOrvaneIntelligenceReport"_qs};
        QTest::newRow("not forced") << QStringList() << true;
        QTest::newRow("forced true") << (key + QStringList{u"true"_qs}) << true;
        QTest::newRow("forced false") << (key + QStringList{u"false"_qs}) << false;
        // A text that is no boolean does not forbid the report; the outcome is the same as with
        // nothing forced.
        QTest::newRow("forced to a text") << (key + QStringList{u"nope"_qs}) << true;
    }
    void allowedByProfile()
    {
        QFETCH(QStringList, force);
        Fixture f;
        if (!force.isEmpty())
            QCOMPARE(f.machine.dovractl(force), 0);
        // The static check is asked before the refresh, straight after forcing; the service's own
        // answer is compared once it has refreshed.
        QTEST(OrvaneIntelligenceReportService::isIntelligenceReportAllowed(), "allowed");
        f.refresh();
        QTEST(f.service.isAllowed(), "allowed");
    }
};

QTEST_MAIN(TestOrvaneIntelligenceReportService)
#include "tst_OrvaneIntelligenceReportService.moc"
