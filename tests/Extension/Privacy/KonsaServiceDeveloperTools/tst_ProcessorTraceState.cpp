// The processor-trace state over the simulated trace service: what creation reads and refuses,
// whether the requested buffer is the one in effect, the buffer switch and the restart.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"
#include "Platform/Simulated/SimulatedRestartService.h"
#include "Privacy/KonsaServiceDeveloperTools/ProcessorTraceState.h"
#include "Support/PendingLoads.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using Simulated::SimulatedDeviceRegistry;


namespace {

// The one buffer size these cases use: device() passes it to the registry, and bufferSwitch()
// expects the requested size to become exactly this once the switch is on.
constexpr qint64 kBufferSize = 4096;

ProcessorTraceState::Created create()
{
    // waitFor() runs an event loop until the coroutine has finished, so a case gets the result as
    // a plain value. Created carries either a state or an error, so test the state before using
    // it.
    return QCoro::waitFor(ProcessorTraceState::create());
}

} // namespace

class TestProcessorTraceState : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    SimulatedDeviceRegistry& registry() { return machine->platform().deviceRegistry(); }
    // Describes a registered trace service to the registry. Call it before create(), which reads
    // these values. The && chain stops at the first refusal, so the text reported belongs to that
    // step. A failed check returns from this helper only; the calling case runs on.
    void device(qint64 production, qint64 development, qint64 flags, qint64 allocated, qint64 requested)
    {
        QString error;
        QVERIFY2(registry().setTraceRegistered(true, &error)
                     && registry().setTraceCapabilities(production, development, flags, &error)
                     && registry().setTraceBuffer(allocated, requested, kBufferSize, &error),
                 qPrintable(error));
    }

private slots:
    // A machine for each case keeps property changes, armed failures and connection counts from
    // reaching the next one.
    void init() { machine = std::make_unique<TestMachine>(); }
    // States are locals of the cases, so they are gone before the machine they were created
    // against.
    void cleanup() { machine.reset(); }

    void capabilities_data()
    {
        QTest::addColumn<qint64>("production");
        QTest::addColumn<qint64>("development");
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<bool>("hardware");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("virtualBuffer");
        // 12 is 8 + 4: the rows tie 8 to streaming and 4 to the virtual buffer, and this one
        // expects both.
        QTest::newRow("streaming and virtual buffer") << qint64(1) << qint64(0) << qint64(12) << true << true << true;
        QTest::newRow("streaming only") << qint64(1) << qint64(1) << qint64(8) << true << true << false;
        // Either kind of trace is enough for hardware support: production is 0 here, development
        // is 1.
        QTest::newRow("development trace only") << qint64(0) << qint64(1) << qint64(0) << true << false << false;
        // The flags are read apart from the trace kinds: without hardware trace, 4 still reports a
        // virtual buffer.
        QTest::newRow("no trace") << qint64(0) << qint64(0) << qint64(4) << false << false << true;
    }
    void capabilities()
    {
        QFETCH(qint64, production);
        QFETCH(qint64, development);
        QFETCH(qint64, flags);
        QFETCH(bool, hardware);
        QFETCH(bool, streaming);
        QFETCH(bool, virtualBuffer);
        device(production, development, flags, 0, 0);
        const ProcessorTraceState::Created created = create();
        QVERIFY(created.state);
        QCOMPARE(created.state->hardwareSupported(), hardware);
        QCOMPARE(created.state->supportsStreaming(), streaming);
        QCOMPARE(created.state->supportsVirtualBuffer(), virtualBuffer);
        // The count is taken while the state is alive: a created state keeps its connection open.
        QCOMPARE(registry().openConnections(SimulatedDeviceRegistry::kProcessorTraceClass), 1);
    }

    void refusedCreation_data()
    {
        // The fault picks a branch in refusedCreation(). A name that matches no branch, such as
        // AllocatedBufferSize, is used there as the key of the property to take away.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        // The one critical message expected; an empty text means that creation fails without
        // logging any.
        QTest::addColumn<QString>("logged");
        const int properties = int(ProcessorTraceStateError::failedToRetrieveServiceProperties);
        QTest::newRow("no service") << u"unregistered"_qs << int(ProcessorTraceStateError::failedToRetrieveService)
                                    << u"Failed to retrieve Processor Trace service"_qs;
        QTest::newRow("connection refused") << u"open"_qs << int(ProcessorTraceStateError::failedToEstablishServiceConnection)
                                            << u"Failed to connect to the Processor Trace service"_qs;
        QTest::newRow("no FeatureFlags") << u"FeatureFlags"_qs << properties << QString();
        QTest::newRow("no DeviceCapabilities") << u"DeviceCapabilities"_qs << properties << QString();
        QTest::newRow("capabilities not a dictionary") << u"capabilities text"_qs << properties << QString();
        QTest::newRow("no AllocatedBufferSize") << u"AllocatedBufferSize"_qs << properties << QString();
        QTest::newRow("fractional requested size") << u"fraction"_qs << properties << QString();
        QTest::newRow("requested size out of range") << u"huge"_qs << properties << QString();
        QTest::newRow("requested size a text") << u"text"_qs << properties << QString();
    }
    // Whatever creation opened is released and closed again.
    void refusedCreation()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        QFETCH(QString, logged);
        // Starts from a description that creation accepts, so the fault applied below is the only
        // reason to refuse.
        device(1, 0, 8, 0, 0);
        QString problem;
        const QString requested = ProcessorTraceState::kRequestedBufferSizeKey;
        if (fault == u"unregistered"_qs) {
            QVERIFY(registry().setTraceRegistered(false, &problem));
        } else if (fault == u"open"_qs) {
            // The service stays registered, so creation finds it and fails only on connecting.
            registry().failNextOpen();
        } else if (fault == u"FeatureFlags"_qs) {
            // Both trace entries are present, which leaves the absent FeatureFlags as the only
            // flaw.
            QVERIFY(registry().setTraceProperty(ProcessorTraceState::kDeviceCapabilitiesKey,
                                                QVariantMap{{u"ProductionTrace"_qs, 1}, {u"DevelopmentTrace"_qs, 1}}, &problem));
        } else if (fault == u"capabilities text"_qs) {
            QVERIFY(registry().setTraceProperty(ProcessorTraceState::kDeviceCapabilitiesKey, u"all"_qs, &problem));
        } else if (fault == u"fraction"_qs) {
            QVERIFY(registry().setTraceProperty(requested, 1.5, &problem));
        } else if (fault == u"huge"_qs) {
            // 1e19 is a whole number but lies above the largest qint64, about 9.22e18, so it must
            // be refused rather than converted.
            QVERIFY(registry().setTraceProperty(requested, 1e19, &problem));
        } else if (fault == u"text"_qs) {
            // QVariant could turn this text into the number 4096; the refusal shows that the
            // stored type counts, not whether a conversion would work.
            QVERIFY(registry().setTraceProperty(requested, u"4096"_qs, &problem));
        } else {
            QVERIFY(registry().setTraceProperty(fault, QVariant(), &problem));
        }
        // Made after the set-up, so that it holds only what creation logs.
        LogCapture log;
        const ProcessorTraceState::Created created = create();
        QVERIFY(!created.state);
        QCOMPARE(int(created.error.value()), error);
        QCOMPARE(registry().openConnections(SimulatedDeviceRegistry::kProcessorTraceClass), 0);
        QStringList errors;
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.type == QtCriticalMsg)
                errors.append(entry.message);
        }
        QCOMPARE(errors, logged.isEmpty() ? QStringList{} : QStringList{logged});
    }

    void applied_data()
    {
        QTest::addColumn<qint64>("allocated");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<bool>("applied");
        QTest::newRow("none in effect, none requested") << qint64(0) << qint64(0) << true;
        QTest::newRow("none in effect, one requested") << qint64(0) << qint64(4096) << false;
        // Only whether there is a buffer is compared, not its size: 4096 in effect against 8192
        // requested still counts as applied.
        QTest::newRow("one in effect, another size requested") << qint64(4096) << qint64(8192) << true;
        QTest::newRow("one in effect, none requested") << qint64(4096) << qint64(0) << false;
        // -1 matches neither answer: the state is not applied whether or not a buffer is
        // requested.
        QTest::newRow("in effect unknown") << qint64(-1) << qint64(0) << false;
        QTest::newRow("in effect unknown, one requested") << qint64(-1) << qint64(4096) << false;
    }
    void applied()
    {
        QFETCH(qint64, allocated);
        QFETCH(qint64, requested);
        QFETCH(bool, applied);
        device(1, 0, 8, allocated, requested);
        const ProcessorTraceState::Created created = create();
        QVERIFY(created.state);
        // Sizes come through as reported, so an unknown -1 is not turned into 0, which would read
        // as no buffer.
        QCOMPARE(created.state->allocatedBufferSize(), allocated);
        QCOMPARE(created.state->requestedBufferSize(), requested);
        QCOMPARE(created.state->isBufferStateApplied(), applied);
    }

    // The switch asks for the buffer of the next start and reads the requested size again; a size
    // that did not change, or that the service no longer reports, notifies nobody.
    void bufferSwitch()
    {
        device(1, 0, 8, 0, 0);
        const ProcessorTraceState::Created created = create();
        ProcessorTraceState& state = *created.state;
        QSignalSpy changed(&state, &ProcessorTraceState::requestedBufferSizeChanged);

        state.setBufferEnabled(true);
        // The switch returns before the size has been read again, hence the polling.
        QTRY_COMPARE(state.requestedBufferSize(), kBufferSize);
        QCOMPARE(changed.size(), 1);
        // 4096 is requested while 0 is still allocated.
        QVERIFY(!state.isBufferStateApplied());

        state.setBufferEnabled(true);
        // No signal is expected, so there is none to wait for; checking before the reading is over
        // would pass without proving anything.
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(changed.size(), 1);

        // A failing switch shows only in the size read again.
        registry().failNextCall(SimulatedDeviceRegistry::failed);
        state.setBufferEnabled(false);
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(state.requestedBufferSize(), kBufferSize);

        QString error;
        QVERIFY(registry().setTraceProperty(ProcessorTraceState::kRequestedBufferSizeKey, QVariant(), &error));
        state.setBufferEnabled(true);
        QTRY_VERIFY(PendingLoads::shared().settled());
        // With the property taken away, the last size known stays.
        QCOMPARE(state.requestedBufferSize(), kBufferSize);
        QCOMPARE(changed.size(), 1);

        state.setBufferEnabled(false);
        QTRY_COMPARE(state.requestedBufferSize(), 0);
        // Five switches, two changes: 0 to 4096, then 4096 to 0.
        QCOMPARE(changed.size(), 2);
    }

    // The restart is recorded after the switch asked before it; a failed one is only logged. The
    // state's connection ends with it.
    void restartAndDestruction()
    {
        device(1, 0, 8, 0, 0);
        {
            ProcessorTraceState::Created created = create();
            created.state->setBufferEnabled(true);
            // Asked without waiting for the switch, so the order of the two rests on the state
            // itself.
            created.state->restart();
            QTRY_VERIFY(Platform::actions().recorded().contains(u"restart"_qs));
            // Read at once, without polling: when the restart is recorded, the requested size must
            // already be stored.
            QCOMPARE(registry().traceDevice(nullptr)->properties.value(ProcessorTraceState::kRequestedBufferSizeKey),
                     QVariant(kBufferSize));

            LogCapture log;
            machine->platform().restart().failNextRequest();
            created.state->restart();
            QTRY_VERIFY(!log.messages().filter(u"Restart attempt failed "_qs).isEmpty());
            // Still the first restart alone; the failed request adds no record.
            QCOMPARE(Platform::actions().recorded().count(u"restart"_qs), 1);
            QCOMPARE(registry().openConnections(SimulatedDeviceRegistry::kProcessorTraceClass), 1);
        }
        // Polled, because the connection may close after the destructor has returned.
        QTRY_COMPARE(registry().openConnections(SimulatedDeviceRegistry::kProcessorTraceClass), 0);
        // The next start takes the requested buffer.
        QString error;
        // Plays the next start: the allocated size goes from 0 to the requested 4096, which the
        // new state below reads.
        QVERIFY(registry().restart(&error));
        const ProcessorTraceState::Created created = create();
        QCOMPARE(created.state->allocatedBufferSize(), kBufferSize);
        QVERIFY(created.state->isBufferStateApplied());
    }

    // Each developer-tools service holds a connection of its own.
    void twoConnectionsAtOnce()
    {
        device(1, 0, 8, 0, 0);
        const ProcessorTraceState::Created first = create();
        const ProcessorTraceState::Created second = create();
        QVERIFY(first.state && second.state);
        // Different handles show that the second creation did not reuse the first one's
        // connection.
        QVERIFY(first.state->connectHandle() != second.state->connectHandle());
        QCOMPARE(registry().openConnections(SimulatedDeviceRegistry::kProcessorTraceClass), 2);
    }
};

QTEST_MAIN(TestProcessorTraceState)
#include "tst_ProcessorTraceState.moc"
