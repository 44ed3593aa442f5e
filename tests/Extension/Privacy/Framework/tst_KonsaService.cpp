// The consent service model against the simulated consent database: the list built from the
// shared provider's records, the debounce, switch writes with and without an administrator,
// failed writes, adding through the open panel, drops, removing and the selection.

#include "KonsaRelay.h"
#include "LogCapture.h"
#include "MachineLayout.h"
#include "PostedCalls.h"
#include "TestMachine.h"

#include "Support/AlertManager.h"
#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/Framework/OpenPanelPresenter.h"
#include "Platform/ActionLog.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/KonsaService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/PendingLoads.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <map>
#include <memory>

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

const QByteArray kAdminPassword = "correct horse";

// A service over a consent identifier the shared provider reads.
std::unique_ptr<KonsaService> makeService(const QString& konsaID, bool requiresAdmin = false,
                                          bool supportsAddDeleteAction = false, bool promptToQuit = false,
                                          KonsaService::AugmentAppItem augment = {})
{
    return std::make_unique<KonsaService>(konsaID, u"MEDIA_LIBRARY"_qs, PrivacyService::IconSource::none(), promptToQuit,
                                          false, QStringList{u"Privacy_Test"_qs}, std::move(augment), requiresAdmin,
                                          supportsAddDeleteAction, false);
}

QStringList names(const KonsaService& service)
{
    QStringList out;
    for (const ApplicationItem* row : service.appList())
        out.append(row->name());
    return out;
}

ApplicationItem* row(const KonsaService& service, const QString& name)
{
    for (ApplicationItem* item : service.appList()) {
        if (item->name() == name)
            return item;
    }
    return nullptr;
}

DropItemProvider provider(const QStringList& types, std::optional<QVariant> item)
{
    DropItemProvider p;
    p.registeredTypeIdentifiers = types;
    p.loadItem = [item](const QString&) {
        QPromise<std::optional<QVariant>> promise;
        promise.start();
        promise.addResult(item);
        promise.finish();
        return promise.future();
    };
    return p;
}

DropItemProvider fileProvider(const QString& path)
{
    return provider({DropItemProvider::kFileURLType}, QVariant(QUrl::fromLocalFile(path).toEncoded()));
}

} // namespace

class TestKonsaService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    Simulated::SimulatedKonsaService* konsa = nullptr;

    QString install(const QString& bundleID, const QString& name)
    {
        return machine->platform().workspace().installApplication(bundleID, name);
    }
    // An executable that is no bundle: writes go by path only.
    QString tool(const QString& name)
    {
        QDir().mkpath(machine->path() + u"/tools"_qs);
        const QString path = machine->path() + u"/tools/"_qs + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    void put(const QString& service, const QString& path, int value, bool managed = false, bool standardUser = false)
    {
        Stored record = Stored::make(service, {path, Platform::kKonsaIdentityPath}, value, managed);
        record.allowStandardUser = standardUser;
        QCOMPARE(konsa->put(record), Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    // The stored value of the app's record for the service (by bundle identifier before by
    // path), or -1 when there is none.
    int stored(const QString& service, const QString& path)
    {
        int value = -1;
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(service)) {
            if (record->subjectAttributedEntityPath != path)
                continue;
            if (record->subject && record->subject->type == Platform::kKonsaIdentityBundleIdentifier)
                return record->authorizationValue;
            value = record->authorizationValue;
        }
        return value;
    }

private slots:
    void initTestCase()
    {
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        QString error;
        QVERIFY2(machine->platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error),
                 qPrintable(error));
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }

    void cleanup()
    {
        // Every test starts from an empty database and no queued alert.
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords())
            konsa->remove(record->service, *record->subject);
        // The removals' reloads are over too: the next case's rows come from its own writes.
        QVERIFY(waitForPostedCalls());
        QTRY_VERIFY(!PrivacyServicesProvider::shared().readingRecords() && PendingLoads::shared().settled());
        AlertManager::shared().resetForTesting();
        OpenPanelPresenter::shared().resetForTesting();
    }

    void cleanupTestCase() { machine.reset(); }

    // The generic service the resource describes lists its apps from the database: by name,
    // without subjects that are no app, with the record's state and managed flag.
    void listsRecordsOfGenericService()
    {
        auto* media = qobject_cast<KonsaService*>(PrivacyServicesProvider::shared().serviceWithID(u"MEDIA_LIBRARY"_qs));
        QVERIFY(media);
        QCOMPARE(media->konsaID(), kKonsaServiceMediaLibrary);
        const QString zed = install(u"com.zed.app"_qs, u"Zed"_qs);
        const QString alpha = install(u"com.alpha.app"_qs, u"alpha"_qs);
        const QString beta = install(u"com.beta.app"_qs, u"Beta"_qs);
        put(kKonsaServiceMediaLibrary, zed, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceMediaLibrary, beta, Platform::kKonsaAuthorizationNone, /*managed*/ true);
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceMediaLibrary, {u"com.alpha.app"_qs, Platform::kKonsaIdentityBundleIdentifier},
                                         Platform::kKonsaAuthorizationFull)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceMediaLibrary, {u"5D1F0000-0000-0000-0000-000000000001"_qs, Platform::kKonsaIdentityHosted},
                                         Platform::kKonsaAuthorizationFull)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);

        QTRY_COMPARE(names(*media), (QStringList{u"alpha"_qs, u"Beta"_qs, u"Zed"_qs}));
        QVERIFY(media->appListIsReady());
        QVERIFY(media->didLoad());
        QCOMPARE(row(*media, u"alpha"_qs)->path(), alpha);
        QVERIFY(row(*media, u"Zed"_qs)->enabled());
        QVERIFY(!row(*media, u"Beta"_qs)->enabled());
        QVERIFY(row(*media, u"Beta"_qs)->isManaged());
        QCOMPARE(media->appListModel()->count(), 3);
        QCOMPARE(media->contentView().source.fileName(), u"KonsaServiceView.qml"_qs);
        QCOMPARE(media->contentView().model.data(), media);
    }

    // A service whose records are all gone shows an empty, ready list.
    void emptyEntryGivesReadyEmptyList()
    {
        auto service = makeService(kKonsaServiceSarvine);
        QTRY_VERIFY(service->didLoad());
        QVERIFY(service->appListIsReady());
        QVERIFY(service->isAppListEmpty());
    }

    // A burst of map changes gives one rebuild; a reload with equal records keeps the row
    // objects; a changed record replaces only its own row.
    void debounceAndRowReuse()
    {
        auto service = makeService(kKonsaServiceAudioCapture);
        QTRY_VERIFY(service->didLoad());
        QSignalSpy rebuilt(service.get(), &PrivacyService::appListChanged);
        auto& provider = PrivacyServicesProvider::shared();
        QStringList paths;
        for (const QString& name : {u"One"_qs, u"Two"_qs, u"Three"_qs}) {
            paths.append(install(u"com.burst."_qs + name.toLower(), name));
            KonsaRecord record;
            record.identifier = paths.last();
            record.identifierType = KonsaIdentifierType::path;
            record.access = KonsaAccess::full;
            provider.add(record, kKonsaServiceAudioCapture);
            // The change reaches the service before the next one, all inside the debounce.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(names(*service), (QStringList{u"One"_qs, u"Three"_qs, u"Two"_qs}));
        // Nothing more is delivered: the records wait no longer, and no list is being built.
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(rebuilt.count(), 1);

        // The database now holds the same records: a reload keeps every row object.
        const QList<ApplicationItem*> before = service->appList();
        QSignalSpy reading(&provider, &PrivacyServicesProvider::readingRecordsChanged);
        for (const QString& path : paths)
            put(kKonsaServiceAudioCapture, path, Platform::kKonsaAuthorizationFull);
        // The reload has read the records to the end and the service has had them.
        QTRY_VERIFY(reading.count() >= 2 && !provider.readingRecords() && PendingLoads::shared().settled());
        QCOMPARE(service->appList(), before);

        // One record changes: only its row is new.
        QPointer<ApplicationItem> oldTwo = row(*service, u"Two"_qs);
        put(kKonsaServiceAudioCapture, paths.at(1), Platform::kKonsaAuthorizationNone);
        QTRY_VERIFY(row(*service, u"Two"_qs) != oldTwo);
        QVERIFY(!row(*service, u"Two"_qs)->enabled());
        QCOMPARE(row(*service, u"One"_qs), before.at(0));
        QCOMPARE(row(*service, u"Three"_qs), before.at(1));
        QTRY_VERIFY(oldTwo.isNull());  // deleted once the list let go of it
    }

    // Each service builds its rows once per change of the records, and only from records the
    // query has read to the end: a query that stalls halfway for longer than the debounce shows
    // no half list first.
    void rowsBuiltOncePerRecordsChange()
    {
        auto& provider = PrivacyServicesProvider::shared();
        auto* media = qobject_cast<KonsaService*>(provider.serviceWithID(u"MEDIA_LIBRARY"_qs));
        auto* camera = qobject_cast<KonsaService*>(provider.serviceWithID(u"CAMERA"_qs));
        QVERIFY(media && camera);
        QTRY_VERIFY(PendingLoads::shared().settled());  // nothing left of earlier changes
        const QList<ApplicationItem*> shown = media->appList();  // what earlier tests left (a managed record)

        // Every record query stops after its first few hundred records until told to go on.
        constexpr int kApps = 1000;
        constexpr int kStallAfter = 600;
        auto relay = std::make_shared<KonsaRelay>(machine->platform().services().konsa);
        QSemaphore stalled, resume;
        std::atomic_bool holding = true;
        relay->afterRecord = [&](int index) {
            if (index == kStallAfter && holding) {
                stalled.release();
                resume.acquire();
                resume.release();  // open for good
            }
        };
        Platform::Services services = machine->platform().services();
        services.konsa = relay;
        Platform::install(services);
        const auto restore = qScopeGuard([&] {
            holding = false;
            resume.release();
            machine->platform().install();
        });

        std::map<PrivacyService*, std::unique_ptr<QSignalSpy>> builds;
        for (PrivacyService* service : provider.services()) {
            if (qobject_cast<KonsaService*>(service))
                builds[service] = std::make_unique<QSignalSpy>(service, &PrivacyService::appListChanged);
        }
        QList<Stored> records;
        for (int i = 0; i < kApps; ++i)
            records.append(Stored::make(kKonsaServiceMediaLibrary,
                                        {MachineLayout::app(u"App %1"_qs.arg(i), machine->path()), Platform::kKonsaIdentityPath},
                                        Platform::kKonsaAuthorizationFull));
        const QString lens = install(u"com.lens.app"_qs, u"Lens"_qs);
        records.append(Stored::make(kKonsaServiceCamera, {lens, Platform::kKonsaIdentityPath}, Platform::kKonsaAuthorizationFull));
        QCOMPARE(konsa->putAll(records), Simulated::SimulatedKonsaService::WriteResult::Done);

        // The query stalls with part of the records filed. Once the debounce has had time to run
        // out (its timer fires before this longer one), still no service has built a row.
        QTRY_VERIFY(stalled.available() > 0);
        QTRY_VERIFY(!provider.konsaIDToAppRecords().value(kKonsaServiceMediaLibrary).isEmpty());
        QTimer pause;
        pause.setSingleShot(true);
        pause.setTimerType(Qt::PreciseTimer);
        QSignalSpy paused(&pause, &QTimer::timeout);
        pause.start(2 * KonsaService::kRecordsDebounce);
        QVERIFY(paused.wait());
        QCOMPARE(builds.at(media)->count(), 0);
        QCOMPARE(media->appList(), shown);

        // The rest arrives: the services whose records changed build their rows once, the others not at all.
        holding = false;
        resume.release();
        QTRY_COMPARE(media->appList().size(), shown.size() + kApps);
        QTRY_COMPARE(names(*camera), QStringList{u"Lens"_qs});
        QTRY_VERIFY(PendingLoads::shared().settled());
        for (const auto& [service, spy] : builds)
            QVERIFY2(spy->count() == (service == media || service == camera ? 1 : 0), qPrintable(service->id()));
    }

    // The switch writes; the row takes the next change once the write is over; the new state
    // arrives with the rebuilt list.
    void switchWrites()
    {
        const QString path = install(u"com.switch.app"_qs, u"Switcher"_qs);
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceWattloGuidance, {u"com.switch.app"_qs, Platform::kKonsaIdentityBundleIdentifier},
                                         Platform::kKonsaAuthorizationNone)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
        auto service = makeService(kKonsaServiceWattloGuidance);
        QTRY_VERIFY(row(*service, u"Switcher"_qs));
        QPointer<ApplicationItem> item = row(*service, u"Switcher"_qs);
        QVERIFY(!item->enabled());
        item->setEnabled(true);
        QTRY_COMPARE(stored(kKonsaServiceWattloGuidance, path), int(Platform::kKonsaAuthorizationFull));
        QTRY_VERIFY(row(*service, u"Switcher"_qs) != item);
        QVERIFY(row(*service, u"Switcher"_qs)->enabled());
        QVERIFY(AlertManager::shared().alertTitleList().isEmpty());  // no prompt asked for
    }

    // Every road that writes nothing puts the switch back and completes the row once.
    void failedChangesRevert_data()
    {
        QTest::addColumn<int>("road");  // 0 write fails, 1 prompt cancelled, 2 no view to authorize
        QTest::newRow("write fails") << 0;
        QTest::newRow("authorization cancelled") << 1;
        QTest::newRow("no view can authorize") << 2;
    }

    void failedChangesRevert()
    {
        QFETCH(int, road);
        const QString path = tool(u"revert-tool"_qs);
        put(kKonsaServiceSystemPolicyDesktopFolder, path, Platform::kKonsaAuthorizationFull);
        const bool requiresAdmin = road != 0;
        auto service = makeService(kKonsaServiceSystemPolicyDesktopFolder, requiresAdmin, false, /*promptToQuit*/ true);
        QTRY_VERIFY(row(*service, u"revert-tool"_qs));
        ApplicationItem* item = row(*service, u"revert-tool"_qs);

        QWindow window;
        AuthenticationWindowHost host(&window);
        if (road == 1) {
            host.registerHost();
            machine->platform().prompts().cancelNextPrompt();
        }
        if (road == 0)
            konsa->failNextWrite();
        const int promptsBefore = machine->platform().prompts().promptsBegun();
        item->setEnabled(false);
        QTRY_VERIFY(!item->processing());
        QVERIFY(item->enabled());
        QCOMPARE(stored(kKonsaServiceSystemPolicyDesktopFolder, path), int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(machine->platform().prompts().promptsBegun() - promptsBefore, road == 1 ? 1 : 0);
        // The row takes the next change.
        if (road == 0)
            konsa->failNextWrite();
        if (road == 1)
            machine->platform().prompts().cancelNextPrompt();
        item->setEnabled(false);
        QTRY_VERIFY(!item->processing());
        QVERIFY(item->enabled());
        QCOMPARE(machine->platform().prompts().promptsBegun() - promptsBefore, road == 1 ? 2 : 0);
        host.unregisterHost();
    }

    // With an administrator's password the change is written; a record that lets standard
    // users change it needs no password.
    void adminRoad()
    {
        const QString guarded = tool(u"guarded"_qs);
        const QString open = tool(u"open"_qs);
        put(kKonsaServiceSystemPolicyAllFiles, guarded, Platform::kKonsaAuthorizationNone);
        put(kKonsaServiceSystemPolicyAllFiles, open, Platform::kKonsaAuthorizationNone, false, /*standardUser*/ true);
        auto service = makeService(kKonsaServiceSystemPolicyAllFiles, /*requiresAdmin*/ true, true);
        QTRY_COMPARE(service->appList().size(), 2);

        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        auto& prompts = machine->platform().prompts();
        const int before = prompts.promptsBegun();
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        row(*service, u"guarded"_qs)->setEnabled(true);
        QTRY_COMPARE(stored(kKonsaServiceSystemPolicyAllFiles, guarded), int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(prompts.promptsBegun(), before + 1);

        row(*service, u"open"_qs)->setEnabled(true);
        QTRY_COMPARE(stored(kKonsaServiceSystemPolicyAllFiles, open), int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(prompts.promptsBegun(), before + 1);
        host.unregisterHost();
    }

    // The quit prompt follows a change the database took, never a failed one.
    void quitPromptOnlyAfterWrite()
    {
        const QString path = install(u"com.running.app"_qs, u"Runner"_qs);
        machine->platform().workspace().launchApplication(u"com.running.app"_qs);
        put(kKonsaServiceSystemPolicyDownloadsFolder, path, Platform::kKonsaAuthorizationFull);
        auto service = makeService(kKonsaServiceSystemPolicyDownloadsFolder, false, false, /*promptToQuit*/ true);
        QTRY_VERIFY(row(*service, u"Runner"_qs));

        bool done = false;
        bool succeeded = true;
        konsa->failNextWrite();  // the bundle write fails; the path write is taken
        service->toggle(kKonsaServiceSystemPolicyDownloadsFolder, false, path, [&](bool ok) { done = true; succeeded = ok; });
        QTRY_VERIFY(done);
        QVERIFY(succeeded);
        QTRY_COMPARE(AlertManager::shared().currentAlert() ? AlertManager::shared().currentAlert()->id : QString(),
                     u"com.running.app"_qs);
        AlertManager::shared().resetForTesting();

        // A managed record refuses both writes.
        put(kKonsaServiceSystemPolicyDownloadsFolder, path, Platform::kKonsaAuthorizationFull, /*managed*/ true);
        done = false;
        service->toggle(kKonsaServiceSystemPolicyDownloadsFolder, false, path, [&](bool ok) { done = true; succeeded = ok; });
        QTRY_VERIFY(done);
        QVERIFY(!succeeded);
        QTest::qWait(50);  // time for a quit prompt the refused writes must not queue
        QVERIFY(!AlertManager::shared().currentAlert());
    }

    // augmentAppItem may drop a row or take its remove action away.
    void augmentAndRemovability()
    {
        const QString kept = tool(u"kept"_qs);
        const QString dropped = tool(u"dropped"_qs);
        const QString fixed = tool(u"fixed"_qs);
        for (const QString& path : {kept, dropped, fixed})
            put(kKonsaServiceSystemPolicyNetworkVolumes, path, Platform::kKonsaAuthorizationFull);
        auto service = makeService(kKonsaServiceSystemPolicyNetworkVolumes, false, true, false, [](ApplicationItem* item) -> ApplicationItem* {
            if (item->name() == u"dropped"_qs)
                return nullptr;
            if (item->name() == u"fixed"_qs)
                item->setOnRemove({});
            return item;
        });
        QTRY_COMPARE(names(*service), (QStringList{u"fixed"_qs, u"kept"_qs}));
        QVERIFY(!service->canRemoveSelection());
        service->setSelection({fixed});
        QVERIFY(!service->canRemoveSelection());
        service->setSelection({fixed, kept});
        QVERIFY(service->canRemoveSelection());

        auto readOnly = makeService(kKonsaServiceSystemPolicyNetworkVolumes);
        QTRY_COMPARE(readOnly->appList().size(), 3);
        readOnly->setSelection({kept});
        QVERIFY(!readOnly->canRemoveSelection());
    }

    // Remove forgets the selected apps; the rows go with the next list. A failed forget keeps
    // the selection.
    void removeForgets()
    {
        const QString first = tool(u"first"_qs);
        const QString second = tool(u"second"_qs);
        put(kKonsaServiceSystemPolicyRemovableVolumes, first, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceSystemPolicyRemovableVolumes, second, Platform::kKonsaAuthorizationFull);
        auto service = makeService(kKonsaServiceSystemPolicyRemovableVolumes, false, true);
        QTRY_COMPARE(service->appList().size(), 2);

        service->setSelection({first});
        service->remove();
        QTRY_COMPARE(stored(kKonsaServiceSystemPolicyRemovableVolumes, first), -1);
        QTRY_VERIFY(service->selection().isEmpty());
        QTRY_COMPARE(names(*service), QStringList{u"second"_qs});

        LogCapture log;
        service->setSelection({second});
        konsa->failNextWrite();
        service->remove();
        QTRY_VERIFY(log.contains(u"KonsaAccessResetForPath failed"_qs));
        QCOMPARE(service->selection(), QSet<QString>{second});
        QCOMPARE(stored(kKonsaServiceSystemPolicyRemovableVolumes, second), int(Platform::kKonsaAuthorizationFull));
    }

    // Add shows the open panel; every chosen app is enabled. A cancelled panel changes nothing.
    void addThroughOpenPanel()
    {
        const QString one = install(u"com.add.one"_qs, u"Adder One"_qs);
        const QString two = tool(u"adder-two"_qs);
        auto service = makeService(kKonsaServiceCamera, false, true);
        auto& panel = OpenPanelPresenter::shared();

        panel.cancelNext();
        service->add();
        QTRY_COMPARE(panel.panelsPresented(), 1);
        QTest::qWait(50);  // time for a write the cancelled panel must not start
        QCOMPARE(konsa->allRecords(kKonsaServiceCamera).size(), 0);

        panel.answerNext({one, two});
        service->add();
        QTRY_COMPARE(stored(kKonsaServiceCamera, one), int(Platform::kKonsaAuthorizationFull));
        QTRY_COMPARE(stored(kKonsaServiceCamera, two), int(Platform::kKonsaAuthorizationFull));
        QTRY_COMPARE(names(*service), (QStringList{u"Adder One"_qs, u"adder-two"_qs}));

        // Without a view and without an answer the panel is cancelled.
        service->add();
        QTRY_COMPARE(panel.panelsPresented(), 3);
        QVERIFY(!panel.presenting());
    }

    // An administrator must authorize adding when the service requires one; refused, nothing
    // is shown.
    void addNeedsAdministrator()
    {
        auto service = makeService(kKonsaServiceMicrophone, /*requiresAdmin*/ true, true);
        auto& panel = OpenPanelPresenter::shared();
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        const int prompts = machine->platform().prompts().promptsBegun();
        machine->platform().prompts().cancelNextPrompt();
        service->add();
        QTRY_COMPARE(machine->platform().prompts().promptsBegun(), prompts + 1);
        QTest::qWait(100);  // time for a panel the cancelled prompt must not open
        QCOMPARE(panel.panelsPresented(), 0);

        const QString app = tool(u"admin-added"_qs);
        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        panel.answerNext({app});
        service->add();
        QTRY_COMPARE(stored(kKonsaServiceMicrophone, app), int(Platform::kKonsaAuthorizationFull));
        host.unregisterHost();
    }

    // A drop enables each application or executable, one write each; everything else is skipped.
    void dropEnablesApplications()
    {
        const QString app = install(u"com.drop.app"_qs, u"Dropped App"_qs);
        const QString executable = tool(u"dropped-tool"_qs);
        const QString document = machine->path() + u"/notes.txt"_qs;
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString hidden = install(u"com.drop.hidden"_qs, u"Behind Another Type"_qs);
        const QString remote = install(u"com.drop.remote"_qs, u"Remote"_qs);

        auto service = makeService(kKonsaServiceAccessibility, false, true);
        QList<DropItemProvider> providers{
            fileProvider(app),
            fileProvider(document),
            provider({u"orvane.data"_qs, DropItemProvider::kFileURLType}, QVariant(QUrl::fromLocalFile(hidden).toEncoded())),
            // A URL of another host that names the same path.
            provider({DropItemProvider::kURLType}, QVariant(QByteArray("sftp://elsewhere") + QUrl::fromLocalFile(remote).path().toUtf8())),
            provider({DropItemProvider::kFileURLType}, std::nullopt),  // fails to load
            provider({DropItemProvider::kFileURLType}, QVariant(42)),   // not bytes
            fileProvider(executable + u"/"_qs),
        };
        service->performDrop(providers);
        QTRY_COMPARE(stored(kKonsaServiceAccessibility, executable), int(Platform::kKonsaAuthorizationFull));
        QTRY_COMPARE(stored(kKonsaServiceAccessibility, app), int(Platform::kKonsaAuthorizationFull));
        QTest::qWait(100);  // time for a write of a skipped item to come after these
        QCOMPARE(konsa->allRecords(kKonsaServiceAccessibility).size(), 2);
    }

    // Managed rows cannot be selected; control adds and removes, shift selects a range.
    void selection()
    {
        const QString a = tool(u"a-tool"_qs);
        const QString b = tool(u"b-tool"_qs);
        const QString c = tool(u"c-tool"_qs);
        put(kKonsaServiceScreenCapture, a, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceScreenCapture, b, Platform::kKonsaAuthorizationFull, /*managed*/ true);
        put(kKonsaServiceScreenCapture, c, Platform::kKonsaAuthorizationFull);
        auto service = makeService(kKonsaServiceScreenCapture, false, true);
        QTRY_COMPARE(names(*service), (QStringList{u"a-tool"_qs, u"b-tool"_qs, u"c-tool"_qs}));

        service->selectRow(1);
        QVERIFY(service->selection().isEmpty());
        service->selectRow(0);
        QCOMPARE(service->selection(), QSet<QString>{a});
        service->selectRow(2, Qt::ShiftModifier);
        QCOMPARE(service->selection(), (QSet<QString>{a, c}));
        service->selectRow(0, Qt::ControlModifier);
        QCOMPARE(service->selection(), QSet<QString>{c});
        const QModelIndex third = service->appListModel()->index(2);
        QVERIFY(third.data(AppListModel::SelectedRole).toBool());
        QVERIFY(!service->appListModel()->index(0).data(AppListModel::SelectedRole).toBool());
    }

    // Showing the drag outline brings the settings application to the front.
    void dragOutlineActivatesSettings()
    {
        install(KonsaService::kSettingsApplicationBundleID, u"Zemvar"_qs);
        machine->platform().workspace().launchApplication(KonsaService::kSettingsApplicationBundleID);
        auto service = makeService(kKonsaServiceMediaLibrary, false, true);
        QSignalSpy changed(service.get(), &KonsaService::showDragOutlineChanged);
        service->setShowDragOutline(true);
        QCOMPARE(changed.count(), 1);
        QTRY_COMPARE(Platform::actions().recorded().filter(u"activate application com.orvane.zemvar"_qs).size(), 1);
        service->setShowDragOutline(false);
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(TestKonsaService)
#include "tst_KonsaService.moc"
