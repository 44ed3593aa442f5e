// The conversion row: its status text and progress cell for each conversion state, the time-left
// formatter, and the row as shown for a model.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Security/Sections/Ostrem/MigratingStatusViewModel.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "Support/TimeRemainingFormatter.h"

#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <limits>

using Status = OstremMigrationStatus;
using Running = OstremMigrationStatus::RunningStatus;
using Cell = MigratingStatusViewModel::ProgressCell;

// Lets an optional progress travel as a test column: addColumn and QFETCH pass their values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<double>)

class TestMigratingStatusView : public QObject {
    Q_OBJECT

private slots:
    // Four columns of input come first, then the five expected fields of the row. Values are
    // streamed in the order the columns are added, so a new column must be placed alike in each
    // row, or the types no longer match when the test runs.
    void rowFollowsTheConversion_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<std::optional<double>>("progress");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("progressText");

        // An empty optional is not the same input as 0.0; the first two rows below check that both
        // end as an indeterminate bar.
        const std::optional<double> none;
        const QString estimating = u"Estimating time remaining…"_qs;
        // What the model reports: no progress, or 0.0 with no time left.
        QTest::newRow("encrypting, no progress")
            << Status::converting(Running::running) << false << none << 0.0 << true << u"Encrypting…"_qs
            << Cell::Indeterminate << 0.0 << estimating;
        QTest::newRow("decrypting, no time left")
            << Status::reverting(Running::running) << false << std::optional(0.0) << 0.0 << true
            << u"Decrypting…"_qs << Cell::Indeterminate << 0.0 << estimating;
        // The limit itself still counts as no time left. The 40.0 is dropped too: an indeterminate
        // cell carries the value 0.0.
        QTest::newRow("time exactly 0.001")
            << Status::converting(Running::running) << false << std::optional(40.0) << 0.001 << true
            << u"Encrypting…"_qs << Cell::Indeterminate << 0.0 << estimating;
        // 300 s / 60 = 5 minutes, and the progress passes through unchanged.
        QTest::newRow("determinate")
            << Status::converting(Running::running) << false << std::optional(40.0) << 300.0 << true
            << u"Encrypting…"_qs << Cell::Determinate << 40.0 << u"About 5 minutes remaining"_qs;
        // 120.0 is cut to 100.0, so the bar cannot run past its end; 7200 s / 3600 = 2 hours.
        QTest::newRow("progress over 100 is full")
            << Status::reverting(Running::running) << false << std::optional(120.0) << 7200.0 << true
            << u"Decrypting…"_qs << Cell::Determinate << 100.0 << u"About 2 hours remaining"_qs;
        // Infinity is above the 0.001 limit, so here it is the formatter's missing text that turns
        // the cell indeterminate.
        QTest::newRow("a time it cannot render")
            << Status::converting(Running::running) << false << std::optional(40.0)
            << std::numeric_limits<double>::infinity() << true << u"Encrypting…"_qs << Cell::Indeterminate << 0.0
            << estimating;
        // Progress and time would make a determinate bar if the conversion were running. The pause
        // wins, and its reason takes the place of the time.
        QTest::newRow("paused on battery")
            << Status::converting(Running::pausedOnBattery) << false << std::optional(40.0) << 300.0 << true
            << u"Encryption paused"_qs << Cell::Indeterminate << 0.0 << u"Connect power adapter to resume encryption"_qs;
        QTest::newRow("paused, too warm")
            << Status::reverting(Running::pausedThermal) << false << none << 0.0 << true << u"Decryption paused"_qs
            << Cell::Indeterminate << 0.0 << u"Dovra needs to cool down for decryption to resume"_qs;
        // The empty text differs from the estimating line: a paused conversion makes no promise of
        // a time.
        QTest::newRow("paused for no known reason: an empty line")
            << Status::converting(Running::pausedUnknown) << false << none << 0.0 << true << u"Encryption paused"_qs
            << Cell::Indeterminate << 0.0 << QString();
        QTest::newRow("encryption finished")
            << Status::finishedConverting() << true << std::optional(0.0) << 0.0 << true << u"Encryption finished."_qs
            << Cell::Nothing << 0.0 << QString();
        // A finished conversion keeps its bar while more than 0.001 s remains; the row above, with
        // 0.0 left, has no cell.
        QTest::newRow("decryption finished, time still known")
            << Status::finishedReverting() << true << std::optional(90.0) << 30.0 << true << u"Decryption finished."_qs
            << Cell::Determinate << 90.0 << u"About 30 seconds remaining"_qs;
        // The same status as "encryption finished", but completed is false: the row is hidden and
        // the other fields stay empty.
        QTest::newRow("finished, not by a conversion")
            << Status::finishedConverting() << false << std::optional(0.0) << 0.0 << false << QString() << Cell::Nothing
            << 0.0 << QString();
    }
    void rowFollowsTheConversion()
    {
        QFETCH(Status, status);
        QFETCH(bool, completed);
        QFETCH(std::optional<double>, progress);
        QFETCH(double, remaining);
        // The row is computed by a static function from plain values, so the table needs neither a
        // machine nor a model.
        const MigratingStatusViewModel::Row row = MigratingStatusViewModel::row(status, completed, progress, remaining);
        QTEST(row.shown, "shown");
        QTEST(row.statusText, "statusText");
        QTEST(row.progressCell, "cell");
        QTEST(row.progressValue, "value");
        QTEST(row.progressText, "progressText");
    }

    void timeRemaining_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");  // empty: none
        // 0.4 would round to 0; the text does not go below 1.
        QTest::newRow("a moment") << 0.4 << u"About 1 second remaining"_qs;
        QTest::newRow("seconds") << 42.0 << u"About 42 seconds remaining"_qs;
        // 59.7 rounds to 60 s, which is shown as 1 minute and not as "60 seconds".
        QTest::newRow("rounds into the next unit") << 59.7 << u"About 1 minute remaining"_qs;
        // 5400 / 3600 = 1.5 hours, rounded up to 2; the half hour is not given in minutes.
        QTest::newRow("one unit only") << 5400.0 << u"About 2 hours remaining"_qs;
        QTest::newRow("days") << 86400.0 * 3 << u"About 3 days remaining"_qs;
        QTest::newRow("negative") << -5.0 << QString();
        QTest::newRow("not a number") << std::nan("") << QString();
        QTest::newRow("beyond its range") << 1e300 << QString();
    }
    void timeRemaining()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // A missing result is folded into an empty string, which is how the last three rows state
        // that there is no text.
        QCOMPARE(TimeRemainingFormatter::shared().string(seconds).value_or(QString()), text);
    }

    // The view follows the model, and is absent when there is nothing to show.
    void viewFollowsTheModel()
    {
        // The order of these three matters: locals are destroyed in reverse, so the view goes
        // before the model it points to, and the model before its machine.
        TestMachine machine;
        Ostrem ostrem;
        QmlTestView view;
        view.load(u"Extension/Security/Sections/Ostrem/MigratingStatusView.qml"_qs,
                  {{u"ostrem"_qs, QVariant::fromValue<QObject*>(&ostrem)}});
        QQuickItem* root = view.root();
        QVERIFY(!root->isVisible());

        // The setter updates the bindings directly, so the checks follow without waiting.
        ostrem.setMigrationStatus(Status::converting(Running::pausedOnBattery));
        QVERIFY(root->isVisible());
        QCOMPARE(view.find(u"MigratingStatusText"_qs)->property("text").toString(), u"Encryption paused"_qs);
        QVERIFY(view.find(u"MigratingStatusBar"_qs)->property("indeterminate").toBool());
        QCOMPARE(view.find(u"MigratingStatusProgressText"_qs)->property("text").toString(),
                 u"Connect power adapter to resume encryption"_qs);

        // It counts as completed because the status before it was converting; a fresh model given
        // this status would keep the row hidden.
        ostrem.setMigrationStatus(Status::finishedConverting());  // a conversion completed
        QVERIFY(ostrem.hasCompletedMigration());
        QCOMPARE(view.find(u"MigratingStatusText"_qs)->property("text").toString(), u"Encryption finished."_qs);
        QVERIFY(!view.find(u"MigratingStatusBar"_qs)->isVisible());
    }
};

QTEST_MAIN(TestMigratingStatusView)
#include "tst_MigratingStatusView.moc"
