// The processor-trace section: what its switch does for each buffer in effect (at once, or after
// authorization and the restart alert), the restart row, and the alert's keys.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestAppSources.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/ActionLog.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Privacy/KonsaServiceDeveloperTools/ProcessorTraceState.h"
#include "Privacy/KonsaServiceDeveloperTools/Views/ProcessorTraceViewState.h"
#include "Support/PendingLoads.h"

#include <QQuickItem>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

using Simulated::SimulatedDeviceRegistry;

namespace {

constexpr qint64 kBufferSize = 4096;

// A machine whose trace device has a buffer `allocated` in effect and `requested` for the next
// start, an administrator, and the state made over it.
struct Fixture {
    TestMachine machine;
    std::unique_ptr<ProcessorTraceState> state;

    Fixture(qint64 allocated, qint64 requested)
    {
        TestAppSources::addAdministrator(machine);
        QString error;
        auto& registry = machine.platform().deviceRegistry();
        if (!registry.setTraceRegistered(true, &error) || !registry.setTraceCapabilities(0, 1, 8, &error)
            || !registry.setTraceBuffer(allocated, requested, kBufferSize, &error))
            qWarning("%s", qPrintable(error));
        state = QCoro::waitFor(ProcessorTraceState::create()).state;
    }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
    QVariant stored() { return machine.platform().deviceRegistry().traceDevice(nullptr)->properties.value(u"RequestedBufferSize"_qs); }
    bool restarted() { return Platform::actions().recorded().contains(u"restart"_qs); }
};

bool shown(const QmlTestView& view, const QString& name)
{
    const QQuickItem* item = view.find(name);
    return item && item->isVisible();
}

} // namespace

class TestProcessorTraceView : public QObject {
    Q_OBJECT

private slots:
    void changeHandler_data()
    {
        QTest::addColumn<qint64>("allocated");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<QString>("answer");   // the prompt's answer, if one is asked
        QTest::addColumn<bool>("switchAfter");
        QTest::addColumn<qint64>("requestedAfter");
        QTest::addColumn<QString>("alert");    // its title, when it shows
        const QString on = u"Turning on Processor Trace requires restart of your device."_qs;
        const QString off = u"Turning off Processor Trace requires restart of your device."_qs;
        QTest::newRow("on, a buffer in effect: at once") << qint64(4096) << qint64(0) << QString() << true << kBufferSize << QString();
        QTest::newRow("off, none in effect: at once") << qint64(0) << qint64(4096) << QString() << false << qint64(0) << QString();
        QTest::newRow("on, none in effect: asks") << qint64(0) << qint64(0) << u"admin"_qs << true << qint64(0) << on;
        QTest::newRow("off, a buffer in effect: asks") << qint64(4096) << qint64(4096) << u"admin"_qs << false << kBufferSize << off;
        QTest::newRow("on, refused: back off") << qint64(0) << qint64(0) << u"cancel"_qs << false << qint64(0) << QString();
        QTest::newRow("off, refused: back on") << qint64(4096) << qint64(4096) << u"cancel"_qs << true << kBufferSize << QString();
        QTest::newRow("off, unknown in effect: at once") << qint64(-1) << qint64(4096) << QString() << false << qint64(0) << QString();
    }
    // The switch's change: the table of the buffer in effect, authorization, and the put-back of a
    // refused change by the immediate road, without a second prompt.
    void changeHandler()
    {
        QFETCH(qint64, allocated);
        QFETCH(qint64, requested);
        QFETCH(QString, answer);
        QFETCH(bool, switchAfter);
        QFETCH(qint64, requestedAfter);
        QFETCH(QString, alert);
        Fixture f(allocated, requested);
        QVERIFY(f.state);
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        ProcessorTraceViewState view;
        view.setState(f.state.get());
        QCOMPARE(view.enabledStateRequested(), requested > 0);  // the first display runs nothing
        QCOMPARE(f.prompts().promptsBegun(), 0);

        if (answer == u"cancel"_qs)
            f.prompts().cancelNextPrompt();
        else if (!answer.isEmpty())
            f.prompts().answerNextPrompt(answer, TestAppSources::kAdminPassword);
        LogCapture log;
        view.setEnabledStateRequested(requested == 0);
        QTRY_VERIFY(PendingLoads::shared().settled());
        if (answer == u"admin"_qs)
            QTRY_VERIFY(view.showAlert());
        else if (answer == u"cancel"_qs)
            QTRY_VERIFY(!log.messages().filter(u"Authentication error: "_qs).isEmpty());
        QTRY_VERIFY(PendingLoads::shared().settled());
        QTRY_COMPARE(view.enabledStateRequested(), switchAfter);
        QTRY_COMPARE(f.state->requestedBufferSize(), requestedAfter);
        QTest::qWait(50);
        QCOMPARE(view.enabledStateRequested(), switchAfter);
        QCOMPARE(f.state->requestedBufferSize(), requestedAfter);
        QCOMPARE(f.prompts().promptsBegun(), answer.isEmpty() ? 0 : 1);
        if (answer.isEmpty() || answer == u"cancel"_qs) {
            QVERIFY(!view.showAlert());
        } else {
            QVERIFY(view.showAlert());
            if (!alert.isEmpty())
                QCOMPARE(view.alertTitle(), alert);
        }
        QVERIFY(!f.restarted());
    }

    // Requested none while a buffer is in effect: the switch shows off and the row offers the
    // restart that disables trace.
    void showsTheRequestedState()
    {
        Fixture f(kBufferSize, 0);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/KonsaServiceDeveloperTools/Views/ProcessorTraceView.qml"_qs,
                          {{u"traceState"_qs, QVariant::fromValue<QObject*>(f.state.get())}}));
        QCOMPARE(view.find(u"ProcessorTrace_Toggle"_qs)->property("checked").toBool(), false);
        QVERIFY(view.find(u"ProcessorTraceRestartRow"_qs)->isVisible());
        QCOMPARE(view.find(u"ProcessorTraceRestartLabel"_qs)->property("text").toString(),
                 u"Restart to disable Processor Trace"_qs);

        // Turned back on: the buffer is still in effect, nothing is asked, the row goes.
        QmlTestView::click(view.find(u"ProcessorTrace_Toggle"_qs));
        QTRY_VERIFY(!view.find(u"ProcessorTraceRestartRow"_qs)->isVisible());
        QCOMPARE(f.stored(), QVariant(kBufferSize));
        QCOMPARE(f.prompts().promptsBegun(), 0);
    }

    void alertKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return confirms") << int(Qt::Key_Return);
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape);
    }
    // Turning trace on asks, then alerts; confirming requests the buffer and records a restart,
    // after which the computer's start takes the buffer and a new section shows no row.
    // Cancelling turns the switch back and keeps the buffer off.
    void alertKeys()
    {
        QFETCH(int, key);
        Fixture f(0, 0);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/KonsaServiceDeveloperTools/Views/ProcessorTraceView.qml"_qs,
                          {{u"traceState"_qs, QVariant::fromValue<QObject*>(f.state.get())}}));
        AuthenticationWindowHost host(view.window());
        host.registerHost();
        QVERIFY(!view.find(u"ProcessorTraceRestartRow"_qs)->isVisible());

        f.prompts().answerNextPrompt(u"admin"_qs, TestAppSources::kAdminPassword);
        QmlTestView::click(view.find(u"ProcessorTrace_Toggle"_qs));
        QTRY_VERIFY(shown(view, u"ProcessorTraceRestartAlertConfirm"_qs));
        QCOMPARE(view.find(u"ProcessorTraceRestartAlertConfirm"_qs)->property("text").toString(), u"Turn On & Restart"_qs);
        QTest::keyClick(view.window(), Qt::Key(key));
        QTRY_VERIFY(!shown(view, u"ProcessorTraceRestartAlertConfirm"_qs));
        QTRY_VERIFY(PendingLoads::shared().settled());

        if (key == Qt::Key_Escape) {
            QCOMPARE(view.find(u"ProcessorTrace_Toggle"_qs)->property("checked").toBool(), false);
            QCOMPARE(f.stored(), QVariant(qint64(0)));
            QTest::qWait(50);
            QVERIFY(!f.restarted());
            return;
        }
        QTRY_VERIFY(f.restarted());
        QCOMPARE(f.stored(), QVariant(kBufferSize));
        QCOMPARE(view.find(u"ProcessorTrace_Toggle"_qs)->property("checked").toBool(), true);
        QVERIFY(view.find(u"ProcessorTraceRestartRow"_qs)->isVisible());
        QCOMPARE(view.find(u"ProcessorTraceRestartLabel"_qs)->property("text").toString(),
                 u"Restart to activate Processor Trace"_qs);

        QCOMPARE(f.machine.dovractl({u"restart"_qs}), 0);
        const std::unique_ptr<ProcessorTraceState> next = QCoro::waitFor(ProcessorTraceState::create()).state;
        QmlTestView after;
        QVERIFY(after.load(u"Extension/Privacy/KonsaServiceDeveloperTools/Views/ProcessorTraceView.qml"_qs,
                           {{u"traceState"_qs, QVariant::fromValue<QObject*>(next.get())}}));
        QCOMPARE(after.find(u"ProcessorTrace_Toggle"_qs)->property("checked").toBool(), true);
        QVERIFY(!after.find(u"ProcessorTraceRestartRow"_qs)->isVisible());
    }
};

QTEST_MAIN(TestProcessorTraceView)
#include "tst_ProcessorTraceView.moc"
