// The developer-tools service: what its page holds for each flag and trace service, the device
// loads, the record pipeline's debounce, the pairing task's one wait (code, wrong code, cancel,
// the service destroyed while it waits) and unpairing.

#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/KonsaServiceDeveloperTools/KonsaServiceDeveloperTools.h"
#include "Support/PendingLoads.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

const QString kCode = u"402913"_qs;

// Sees every delivery of the record pipeline.
class RecordingService : public KonsaServiceDeveloperTools {
public:
    QList<RecordMap> delivered;
    void loadAppListIfNeeded(const RecordMap& previous, const RecordMap& current) override
    {
        delivered.append(current);
        KonsaServiceDeveloperTools::loadAppListIfNeeded(previous, current);
    }
};

// What the code field is to the mediator: an object with the typed text.
class Field : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
public:
    QString text;
};

const PairableRecord* pairable(const KonsaServiceDeveloperTools& service, const QString& name)
{
    for (const PairableRecord& record : service.sortedPairableDevices())
        if (record.name == name)
            return &record;
    return nullptr;
}

} // namespace

class TestKonsaServiceDeveloperTools : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    void setTrace(bool registered, int production, int development, int flags)
    {
        QString error;
        auto& registry = machine->platform().deviceRegistry();
        QVERIFY2(registry.setTraceRegistered(registered, &error), qPrintable(error));
        QVERIFY2(registry.setTraceCapabilities(production, development, flags, &error), qPrintable(error));
        QVERIFY2(registry.setTraceBuffer(0, 0, 4096, &error), qPrintable(error));
    }
    // A service whose trace state was made (or could not be) and whose devices are loaded.
    std::unique_ptr<KonsaServiceDeveloperTools> loadedService()
    {
        auto service = std::make_unique<KonsaServiceDeveloperTools>();
        QCoro::waitFor(service->loadDevices(true, true));
        return service;
    }
    // Through the confirmation to the code field, for the pairable device of that name.
    void beginPairing(KonsaServiceDeveloperTools& service, const QString& name)
    {
        service.pairRow(int(service.sortedPairableDevices().indexOf(*pairable(service, name))));
        QVERIFY(service.confirmingPair());
        QCOMPARE(service.selectedPairableDeviceName(), name);
        service.confirmPair();
        QVERIFY(!service.confirmingPair());
        QVERIFY(service.isPairing());
        service.startPairingTask();  // the field is shown
        QVERIFY(service.currentPairingMediator());
        QVERIFY(service.currentPairingMediator()->isWaiting());
    }

private slots:
    void init()
    {
        machine = std::make_unique<TestMachine>();
        machine->platform().defaults().setValue(u"com.orvane.preference.security"_qs, u"expectedVerificationCode"_qs, kCode);
    }
    void cleanup()
    {
        QTRY_VERIFY(PendingLoads::shared().settled());
        machine.reset();
    }

    void page_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("production");
        QTest::addColumn<int>("development");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<bool>("trace");
        QTest::newRow("flag off, streaming") << false << true << 0 << 1 << 8 << false << true;
        QTest::newRow("flag on, streaming") << true << true << 1 << 0 << 8 << true << true;
        QTest::newRow("virtual buffer") << true << true << 1 << 1 << 12 << true << false;
        QTest::newRow("no streaming") << false << true << 1 << 1 << 4 << false << false;
        QTest::newRow("no hardware trace") << true << true << 0 << 0 << 8 << true << false;
        QTest::newRow("no trace service") << true << false << 0 << 1 << 8 << true << false;
    }
    // The consent page always; the devices while the flag is on; the trace switch only for a
    // state with hardware trace and streaming and without a virtual buffer.
    void page()
    {
        QFETCH(bool, flag);
        QFETCH(bool, registered);
        QFETCH(int, production);
        QFETCH(int, development);
        QFETCH(int, flags);
        QFETCH(bool, devices);
        QFETCH(bool, trace);
        setTrace(registered, production, development, flags);
        machine->platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, flag);
        KonsaServiceDeveloperTools service;
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(service.processorTraceState() != nullptr, registered);

        const ServiceContentView page = service.contentView();
        QCOMPARE(page.model.data(), &service);
        QCOMPARE(page.source.fileName(), u"KonsaServiceDeveloperToolsView.qml"_qs);
        QCOMPARE(service.showsDevicesSection(), devices);
        QCOMPARE(service.processorTraceSection() != nullptr, trace);
        QCOMPARE(service.konsaID(), KonsaServiceID::kKonsaServiceDeveloperTool);
        QCOMPARE(service.elementKey(), QStringList{u"Privacy_DevTools"_qs});

        // The flag is asked at every build.
        machine->platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, !flag);
        service.contentView();
        QCOMPARE(service.showsDevicesSection(), !devices);
    }

    // Each flag replaces its own set, with fresh serial numbers each time.
    void loadDevices()
    {
        KonsaServiceDeveloperTools service;
        QCoro::waitFor(service.loadDevices(false, false));
        QVERIFY(service.pairedDevices().isEmpty() && service.pairableDevices().isEmpty());
        QCoro::waitFor(service.loadDevices(true, false));
        QCOMPARE(service.pairedDevices().size(), 3);
        QVERIFY(service.pairableDevices().isEmpty());
        const QSet<PairedRecord> first = service.pairedDevices();
        QCoro::waitFor(service.loadDevices(true, true));
        QCOMPARE(service.pairableDevices().size(), 2);
        QVERIFY(service.pairedDevices() != first);
        QCOMPARE(service.pairedDevicesModel()->rows().at(0).name, u"Dovra 2"_qs);
        QCOMPARE(service.pairableDevicesModel()->rows().at(0).name, u"My Dev Dovra 2"_qs);

    }

    // Rows with equal names keep one order, by serial number, however the set yields them.
    void equalNamesKeepTheirPlaces()
    {
        KonsaServiceDeveloperTools service;
        const PairableRecord a{u"Twin"_qs, u"Cubelet 3,1"_qs, u"BBBBBBBB"_qs};
        const PairableRecord b{u"Twin"_qs, u"Cubelet 3,1"_qs, u"AAAAAAAA"_qs};
        const PairableRecord c{u"Alpha"_qs, u"Cubelet 3,1"_qs, u"CCCCCCCC"_qs};
        for (const QSet<PairableRecord>& set : {QSet<PairableRecord>{a, b, c}, QSet<PairableRecord>{c, b, a}}) {
            service.setPairableDevices({});
            service.setPairableDevices(set);
            QCOMPARE(service.sortedPairableDevices(), (QList<PairableRecord>{c, b, a}));
        }
        service.hoverPairableRow(2);
        QCOMPARE(service.hoveredPairableDevice(), a);
        service.setPairableDevices({a});  // the hovered record's row moves with it
        QCOMPARE(service.hoveredPairableRow(), 0);
    }

    // A write to the database changes the record map several times while it is read again; the
    // service has the map once, as it stands at the end, a change of another service's records
    // included.
    void recordDebounce()
    {
        // The shared provider hears the machine it was made with: made anew, it hears this case's.
        QTRY_VERIFY(PendingLoads::shared().settled());
        delete &PrivacyServicesProvider::shared();
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
        RecordingService service;
        QTRY_VERIFY(service.didLoad());
        QTRY_VERIFY(PendingLoads::shared().settled());  // its first delivery, and every reload, are over
        service.delivered.clear();
        auto& provider = PrivacyServicesProvider::shared();
        QSignalSpy changes(&provider, &PrivacyServicesProvider::konsaIDToAppRecordsChanged);
        using Stored = Simulated::SimulatedKonsaService::StoredRecord;
        QList<Stored> records;
        for (int i = 0; i < 3; ++i)
            records.append(Stored::make(i == 2 ? KonsaServiceID::kKonsaServiceCamera : KonsaServiceID::kKonsaServiceDeveloperTool,
                                        {MachineLayout::app(u"Tool%1"_qs.arg(i), machine->path()), Platform::kKonsaIdentityPath},
                                        Platform::kKonsaAuthorizationFull));
        QCOMPARE(machine->platform().konsa().putAll(records), Simulated::SimulatedKonsaService::WriteResult::Done);
        // The reload has read the records to the end and the service has had them.
        QTRY_VERIFY(!service.delivered.isEmpty() && !provider.readingRecords() && PendingLoads::shared().settled());
        QVERIFY2(changes.count() >= 2, qPrintable(QString::number(changes.count())));
        QCOMPARE(service.delivered.size(), 1);
        QCOMPARE(service.delivered.first(), provider.konsaIDToAppRecords());
        QCOMPARE(service.delivered.first().value(KonsaServiceID::kKonsaServiceDeveloperTool).size(), 2);
        QCOMPARE(service.delivered.first().value(KonsaServiceID::kKonsaServiceCamera).size(), 1);
    }

    void pairing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paired");
        QTest::newRow("the code") << kCode << true;
        QTest::newRow("another code") << u"402914"_qs << false;
        QTest::newRow("no text") << QString() << false;
    }
    // The code moves the device from the pairable to the paired devices; anything else changes
    // nothing. Either way the attempt ends: no mediator, no selection, no prompt.
    void pairing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paired);
        auto service = loadedService();
        const PairableRecord device = *pairable(*service, u"My Dev Dovra 2"_qs);
        beginPairing(*service, device.name);
        QPointer<PairingMediator> mediator = service->currentPairingMediator();

        Field field;
        field.text = typed;
        mediator->pinFieldViewTextDidComplete(&field);
        mediator->pinFieldViewTextDidComplete(&field);  // a second report finds no wait
        QTRY_VERIFY(!service->isPairing());
        QVERIFY(!service->currentPairingMediator());
        QVERIFY(!service->selectedPairableDevice());
        QTRY_VERIFY(mediator.isNull());

        QCOMPARE(service->pairedDevices().size(), paired ? 4 : 3);
        QCOMPARE(service->pairableDevices().contains(device), !paired);
        if (paired) {
            const auto& rows = service->sortedPairedDevices();
            const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const PairedRecord& r) { return r.name == device.name; });
            QVERIFY(it != rows.cend());
            QCOMPARE(it - rows.cbegin(), 2);  // Dovra 2, Dovra Number Three, My Dev Dovra 2, My Dovra 1
            QVERIFY(it->isConnected);
            QVERIFY(!it->dateLastUsed);
            QCOMPARE(it->serialNumber, device.serialNumber);
            QCOMPARE(it->deviceModel, device.deviceModel);
            QVERIFY(qAbs(it->datePaired.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        }
        // The field goes with the prompt.
        service->cancelPairingTask();
        QVERIFY(!service->hasCurrentPairingTask());
    }

    // Without a code set, no code pairs.
    void noCodeSet()
    {
        machine->platform().defaults().setValue(u"com.orvane.preference.security"_qs, u"expectedVerificationCode"_qs, QVariant());
        auto service = loadedService();
        beginPairing(*service, u"Pairable Dovra 1"_qs);
        Field field;
        field.text = kCode;
        service->currentPairingMediator()->pinFieldViewTextDidComplete(&field);
        QTRY_VERIFY(!service->isPairing());
        QCOMPARE(service->pairedDevices().size(), 3);
    }

    // Cancelling ends the wait with none: nothing recorded, the attempt reset; a late report of
    // the field reaches no task.
    void cancelEndsTheWait()
    {
        auto service = loadedService();
        beginPairing(*service, u"Pairable Dovra 1"_qs);
        QPointer<PairingMediator> mediator = service->currentPairingMediator();
        service->setIsPairing(false);  // the prompt closes, the field goes
        service->cancelPairingTask();
        QVERIFY(!service->hasCurrentPairingTask());
        QTRY_VERIFY(!service->currentPairingMediator());
        QVERIFY(!service->selectedPairableDevice());
        QCOMPARE(service->pairableDevices().size(), 2);
        QCOMPARE(service->pairedDevices().size(), 3);
    }

    // A page closed while its code prompt waits lets the pairing task end without touching the
    // service (the sanitizer sees any touch of the freed one); the page opened again pairs
    // nothing and prompts for nothing.
    void destroyedWhileWaiting()
    {
        auto service = loadedService();
        beginPairing(*service, u"Pairable Dovra 1"_qs);
        QPointer<PairingMediator> mediator = service->currentPairingMediator();
        service.reset();
        QVERIFY(mediator.isNull());  // the field's delegate went with the page
        // The task's resumption was posted as the service went: a call posted now runs after it,
        // once the task has ended.
        bool taskEnded = false;
        QMetaObject::invokeMethod(qApp, [&taskEnded] { taskEnded = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(taskEnded);

        auto reopened = loadedService();
        QVERIFY(!reopened->isPairing());
        QVERIFY(!reopened->hasCurrentPairingTask());
        QVERIFY(!reopened->currentPairingMediator());
        QVERIFY(!reopened->selectedPairableDevice());
        QCOMPARE(reopened->pairedDevices().size(), 3);
        QVERIFY(pairable(*reopened, u"Pairable Dovra 1"_qs));
    }

    void unpair()
    {
        auto service = loadedService();
        service->showPairedRow(0);
        QCOMPARE(service->selectedPairedDevice()->name, u"Dovra 2"_qs);
        QCOMPARE(service->selectedPairedDeviceDetails().value(u"lastUsed"_qs), QVariant());
        service->setConfirmingUnpair(true);
        service->unpairSelectedDevice();
        QVERIFY(!service->confirmingUnpair());
        QVERIFY(!service->selectedPairedDevice());
        QCOMPARE(service->pairedDevices().size(), 2);
        QCOMPARE(service->pairableDevices().size(), 2);  // not offered again

        // A record no longer listed: nothing removed, the sheet closes all the same.
        service->setSelectedPairedDevice(PairedRecord{u"Gone"_qs, false, {}, {}, u"00000000"_qs, {}});
        service->unpairSelectedDevice();
        QVERIFY(!service->selectedPairedDevice());
        QCOMPARE(service->pairedDevices().size(), 2);
    }
};

QTEST_MAIN(TestKonsaServiceDeveloperTools)
#include "tst_KonsaServiceDeveloperTools.moc"
