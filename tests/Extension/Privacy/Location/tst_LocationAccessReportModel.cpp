// The location-access report's model over the machine's recorder: the state it reads, what each
// choice does (a change or only a confirmation), the confirmed changes, the notifications and log
// lines, the export's bytes, and the recorder handle made once, on first use.

#include "LogCapture.h"
#include "PostCounter.h"
#include "TestMachine.h"

#include "Privacy/Location/LocationAccessReportModel.h"

#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

using State = LocationAccessReportModel::SupportedStates;

namespace {

// The line ends at the colon because the tests append the recorder's answer, "1" for taken or "0"
// for refused, and match the whole text.
const QString kSetActive = u"#TOVK Location access record is set to active. Current recording day set:"_qs;
const QString kSetInactive = u"#TOVK Location access record is set to inactive. Current state:"_qs;

// Blocks the test while an event loop runs until the task ends, then hands back its result. A
// named task has to be moved in; for a plain QCoro::Task<> T is void and the return is still
// valid.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Member order matters: the machine is built first and destroyed last, and the log and the counter
// are in place before the model, so nothing the model does goes uncounted.
struct Fixture {
    TestMachine machine;
    LogCapture log;
    PostCounter posts{Platform::localCenter(), LocationAccessReportModel::kEnabledChangedNotification};
    LocationAccessReportModel model;

    Simulated::SimulatedLocationAccessRecording& recording() { return machine.platform().location().accessRecording(); }
    // The recorder has taken every change it was asked for, and the model has read it again.
    bool settle()
    {
        recording().waitForIdle();
        // The predicate is true on its first pass, so this is one round: wait for the pool's
        // workers, then deliver what they posted to this thread. The reverse order would miss
        // those results. Work started by that delivery is not waited for, hence the QTRY checks on
        // currentState() after settle().
        return QTest::qWaitFor([] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            return true;
        });
    }
};

} // namespace

// Each row of a _data slot runs its test slot anew with its own Fixture, so no interval, flag or
// log line carries over.
class TestLocationAccessReportModel : public QObject {
    Q_OBJECT

private slots:
    void currentStateFollowsTheInterval_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<State>("state");
        QTest::newRow("180") << 180 << State::sixMonths;
        QTest::newRow("7") << 7 << State::sevenDays;
        // Only 180 and 7 have a state of their own; any other interval here, such as 30, reads as
        // off even though the recorder holds a nonzero number.
        for (int days : {0, 1, 30, 365})
            QTest::newRow(qPrintable(QString::number(days))) << days << State::off;
    }
    void currentStateFollowsTheInterval()
    {
        QFETCH(int, days);
        Fixture f;
        QVERIFY(f.recording().setInterval(days));
        // The interval was set on the recorder directly, so the model has to read it before its
        // state is compared.
        await(f.model.refresh());
        QTEST(f.model.currentState(), "state");
        QCOMPARE(f.model.isOn(), f.model.currentState() != State::off);
        QCOMPARE(f.model.stateTitles(), (QStringList{u"6 Months"_qs, u"7 Days"_qs, u"Off"_qs}));
    }

    // What a choice does, by the recorder's state: a change (told to the recorder, announced
    // once, logged once its answer came) or only a confirmation.
    void setState_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<State>("chosen");
        QTest::addColumn<int>("daysAfter");
        QTest::addColumn<bool>("changeAlert");
        QTest::addColumn<bool>("stopAlert");
        // A confirmation leaves the interval alone: 180 stays 180 with the change alert raised.
        QTest::newRow("7 days from 6 months: confirm") << 180 << State::sevenDays << 180 << true << false;
        // Choosing the state already in effect still counts as a change: one post and one log line
        // are expected though the interval stays 7.
        QTest::newRow("7 days from 7 days") << 7 << State::sevenDays << 7 << false << false;
        QTest::newRow("7 days from off") << 0 << State::sevenDays << 7 << false << false;
        // Thirty days maps to off, so going to seven asks nothing; only the step down from 180
        // raises the change alert.
        QTest::newRow("7 days from 30") << 30 << State::sevenDays << 7 << false << false;
        QTest::newRow("off from 6 months: confirm") << 180 << State::off << 180 << false << true;
        QTest::newRow("off from off: confirm") << 0 << State::off << 0 << false << true;
        QTest::newRow("6 months from 6 months") << 180 << State::sixMonths << 180 << false << false;
        QTest::newRow("6 months from 7 days") << 7 << State::sixMonths << 180 << false << false;
    }
    void setState()
    {
        QFETCH(int, days);
        QFETCH(State, chosen);
        QFETCH(int, daysAfter);
        QFETCH(bool, changeAlert);
        QFETCH(bool, stopAlert);
        Fixture f;
        QVERIFY(f.recording().setInterval(days));

        // No refresh() comes first, so the choice must be judged by the recorder's days without
        // the test's help.
        await(f.model.setState(chosen));
        QVERIFY(f.settle());
        const bool changes = !changeAlert && !stopAlert;
        QCOMPARE(f.recording().interval(), daysAfter);
        QCOMPARE(f.model.presentChangeDurationReportAlert(), changeAlert);
        QCOMPARE(f.model.presentStopRecordingAlert(), stopAlert);
        QCOMPARE(f.posts.count(), changes ? 1 : 0);
        QCOMPARE(f.log.count(kSetActive + u"1"_qs), changes ? 1 : 0);
        if (changes) {
            // A direct choice logs the active line at info level; confirmedChanges() expects the
            // same text at critical level from changeDurationToSevenDays().
            QVERIFY(f.log.contains(kSetActive + u"1"_qs, QtInfoMsg));
            QTRY_COMPARE(f.model.currentState(), LocationAccessReportModel::stateForInterval(daysAfter));
        }
    }

    // A raised flag stays raised; only the page's alert lowers it.
    void flagsStayUntilTheAlertCloses()
    {
        Fixture f;
        await(f.model.setState(State::off));
        // Choosing off again while the flag is up must not toggle it down.
        await(f.model.setState(State::off));
        QVERIFY(f.model.presentStopRecordingAlert());
        f.model.stopRecording();
        QVERIFY(f.model.presentStopRecordingAlert());
        f.model.setPresentStopRecordingAlert(false);
        QVERIFY(!f.model.presentStopRecordingAlert());
    }

    // The confirmed changes tell the recorder and are announced even when it refuses; its answer
    // is only logged.
    void confirmedChanges_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("refused");
        QTest::newRow("stop") << true << false;
        QTest::newRow("stop, refused") << true << true;
        QTest::newRow("seven days") << false << false;
        QTest::newRow("seven days, refused") << false << true;
    }
    void confirmedChanges()
    {
        QFETCH(bool, stop);
        QFETCH(bool, refused);
        Fixture f;
        QVERIFY(f.recording().setInterval(180));
        // The model starts out knowing six months, the state a refused change has to end on.
        await(f.model.refresh());
        // Armed after the starting 180 is set, so the refusal falls on the model's own request.
        if (refused)
            f.recording().refuseNextSet();
        if (stop)
            f.model.stopRecording();
        else
            f.model.changeDurationToSevenDays();
        // The confirmed changes are not awaited as tasks, so their effects are only looked at once
        // the recorder and the pool are done.
        QVERIFY(f.settle());
        QTRY_COMPARE(f.posts.count(), 1);
        QCOMPARE(f.recording().interval(), refused ? 180 : stop ? 0 : 7);
        // For example, a refused stop expects the inactive text followed by "0".
        const QString line = (stop ? kSetInactive : kSetActive) + (refused ? u"0"_qs : u"1"_qs);
        // The level follows the operation and not the answer: a stop is info and seven days is
        // critical, refused or not.
        QVERIFY2(f.log.contains(line, stop ? QtInfoMsg : QtCriticalMsg), qPrintable(f.log.messages().join(u'\n')));
        QTRY_COMPARE(f.model.currentState(), refused ? State::sixMonths : stop ? State::off : State::sevenDays);
        QVERIFY(!f.model.presentStopRecordingAlert() && !f.model.presentChangeDurationReportAlert());
    }

    // A model that only raised a confirmation asked nothing of the recorder; one read and
    // exported at once, from two threads, makes one handle.
    void recorderHandleMadeOnceOnFirstUse()
    {
        Fixture f;
        await(f.model.setState(State::off));
        f.model.setPresentStopRecordingAlert(false);
        QVERIFY(!f.model.hasRecorder());
        // Zero here also means the fixture's model adds nothing to the final count, which must be
        // exactly 20.
        QCOMPARE(f.recording().handlesMade(), 0);

        // One pass could miss a bad interleaving, so the race is run on twenty fresh models.
        constexpr int kModels = 20;
        for (int i = 0; i < kModels; ++i) {
            LocationAccessReportModel model;
            // QCoro tasks start running when called, so both are under way before either is
            // awaited; awaiting the first before making the second would remove the overlap. Both
            // finish before the model goes out of scope.
            QCoro::Task<> read = model.refresh();
            QCoro::Task<std::optional<QByteArray>> exported = model.exportReport();
            await(std::move(read));
            QVERIFY(await(std::move(exported)));
            QVERIFY(model.hasRecorder());
        }
        QCOMPARE(f.recording().handlesMade(), kModels);
    }

    void exportReport_data()
    {
        QTest::addColumn<QByteArray>("activity");
        QTest::addColumn<bool>("noFile");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QByteArray>("result");  // empty: none
        // The closing newline is part of the expected bytes, so a trimmed or reformatted export
        // would fail.
        const QByteArray report = "{\"LocationAccessActivity\":[{\"BundleId\":\"com.x\"}]}\n";
        QTest::newRow("readable: its bytes") << report << false << false << report;
        QTest::newRow("no file: none") << report << true << false << QByteArray();
        QTest::newRow("unreadable: logged, then read") << report << false << true << report;
        // An empty file counts as no report: the result must be nullopt, not an empty array.
        QTest::newRow("empty file: none") << QByteArray() << false << false << QByteArray();
    }
    void exportReport()
    {
        QFETCH(QByteArray, activity);
        QFETCH(bool, noFile);
        QFETCH(bool, unreadable);
        QFETCH(QByteArray, result);
        Fixture f;
        QVERIFY(f.recording().setActivity(activity));
        if (noFile)
            f.recording().failNextExport();
        if (unreadable)  // where the recorder writes its exports
            f.machine.platform().workspace().makeUnreadable(f.recording().exportsDir());
        const std::optional<QByteArray> exported = await(f.model.exportReport());
        // An empty expected result stands for no value, and the bytes are compared only when there
        // are some.
        QCOMPARE(exported.has_value(), !result.isEmpty());
        if (exported)
            QCOMPARE(*exported, result);
        // Exactly one such line is expected for the unreadable row and none for the others,
        // including the one where no file was written.
        const QStringList notAccessible = f.log.messages().filter(u"#TOVK file at this path isn't accessible: "_qs);
        QCOMPARE(notAccessible.size(), unreadable ? 1 : 0);
        if (unreadable)
            QVERIFY(notAccessible.first().contains(f.recording().exportsDir()));
    }
};

QTEST_MAIN(TestLocationAccessReportModel)
#include "tst_LocationAccessReportModel.moc"
