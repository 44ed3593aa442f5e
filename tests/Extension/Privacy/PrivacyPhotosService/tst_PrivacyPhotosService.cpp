// The photos service against the simulated machine: the picker log's 30-day window, records
// merged with picker-only apps, rows kept or made anew across loads, the picker-usage
// notification, and overlapping loads.

#include "TestMachine.h"

#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPhotoLibrary.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotosService.h"
#include "Support/PendingLoads.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

using Simulated::SimulatedKonsaService;
using namespace KonsaServiceID;

namespace {

PrivacyPhotoItem* row(const PrivacyService& service, const QString& name)
{
    for (ApplicationItem* item : service.appList()) {
        if (item->name() == name)
            return qobject_cast<PrivacyPhotoItem*>(item);
    }
    return nullptr;
}

QStringList names(const PrivacyService& service)
{
    QStringList out;
    for (const ApplicationItem* item : service.appList())
        out.append(item->name());
    return out;
}

} // namespace

class TestPrivacyPhotosService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    Simulated::SimulatedPhotoLibrary& photos() { return machine->platform().photoLibrary(); }
    QDateTime now() { return Platform::clock().now(); }
    void presented(const QString& client, qint64 secondsAgo, bool usesOptions = false)
    {
        QVERIFY(!photos().addPresentation(client, now().addSecs(-secondsAgo), usesOptions));
    }
    void put(const QString& subject, int value, int version = 2, bool byPath = false)
    {
        auto record = SimulatedKonsaService::StoredRecord::make(
            kKonsaServicePhotos,
            {subject, byPath ? Platform::kKonsaIdentityPath : Platform::kKonsaIdentityBundleIdentifier}, value);
        record.version = version;
        QCOMPARE(machine->platform().konsa().put(record), SimulatedKonsaService::WriteResult::Done);
    }
    // Delivers what was posted and waits for the loads it started.
    void settle()
    {
        QCoreApplication::processEvents();
        QTRY_VERIFY(PendingLoads::shared().settled());
    }
    // Waits for every load under way, then loads once more and waits for it.
    void reload(PrivacyPhotosService& service)
    {
        settle();
        bool loaded = false;
        service.loadAppList([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QTRY_VERIFY(PendingLoads::shared().settled());
    }

private slots:
    void init()
    {
        machine = std::make_unique<TestMachine>();
        auto& workspace = machine->platform().workspace();
        workspace.installApplication(u"com.frame.editor"_qs, u"Framewise"_qs);
        workspace.installApplication(u"com.tune.player"_qs, u"Tunebox"_qs);
        workspace.installApplication(u"com.voxa.recorder"_qs, u"Voxa"_qs);
    }
    void cleanup() { machine.reset(); }

    void pickerWindow_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exactly 30 days ago") << qint64(2'592'000) << false;
        QTest::newRow("a second less") << qint64(2'591'999) << true;
        QTest::newRow("now") << qint64(0) << true;
        QTest::newRow("a second ahead") << qint64(-1) << false;
    }
    void pickerWindow()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, kept);
        presented(u"com.tune.player"_qs, secondsAgo);
        const auto reading = PrivacyPhotosService::loadPickerUsageApps(now());
        QCOMPARE(reading.usage.contains(u"com.tune.player"_qs), kept);
    }

    // Clients not installed, entries of the wrong kinds: not kept. Of two entries of one client
    // the later one wins, with its options.
    void pickerLogEntries()
    {
        using Platform::PhotoLibrary;
        const QVariantList entries{
            QVariantMap{{PhotoLibrary::kPickerClientKey, 42}, {PhotoLibrary::kPickerDateKey, now()}},
            QVariantMap{{PhotoLibrary::kPickerClientKey, u"com.voxa.recorder"_qs}, {PhotoLibrary::kPickerDateKey, u"today"_qs}},
            QVariantMap{{PhotoLibrary::kPickerClientKey, u"com.gone.app"_qs}, {PhotoLibrary::kPickerDateKey, now()}},
            QVariantMap{{PhotoLibrary::kPickerClientKey, u"com.tune.player"_qs},
                        {PhotoLibrary::kPickerDateKey, now().addDays(-2)},
                        {PhotoLibrary::kPickerUsesOptionsKey, true}},
            QVariantMap{{PhotoLibrary::kPickerClientKey, u"com.tune.player"_qs},
                        {PhotoLibrary::kPickerDateKey, now().addDays(-1)},
                        {PhotoLibrary::kPickerUsesOptionsKey, u"yes"_qs}},
        };
        QVERIFY(Platform::PropertyList::writeFile(machine->path() + u"/photospicker.plist"_qs,
                                                  QVariantMap{{u"Presentations"_qs, entries}}));
        const auto reading = PrivacyPhotosService::loadPickerUsageApps(now());
        QCOMPARE(reading.usage.keys(), QStringList{u"com.tune.player"_qs});
        QVERIFY(!PrivacyPhotosService::pickerUsesOptions(reading.usage, u"com.tune.player"_qs));  // not a Boolean
        QVERIFY(reading.paths.value(u"com.tune.player"_qs).endsWith(u"Tunebox.app"_qs));
    }

    // One row per app: a record's row knows the picker's use, a picker-only app gets a row
    // without a switch; an app with a record by path is not listed twice.
    void recordsAndPickerMerge()
    {
        PrivacyPhotosService service;
        put(u"com.frame.editor"_qs, Platform::kKonsaAuthorizationFull);
        const QString voxa = machine->platform().workspace().applicationPath(u"com.voxa.recorder"_qs);
        put(voxa, Platform::kKonsaAuthorizationNone, 2, true);
        presented(u"com.frame.editor"_qs, 60);
        presented(u"com.tune.player"_qs, 60, true);
        presented(u"com.voxa.recorder"_qs, 60);
        reload(service);

        QCOMPARE(names(service), (QStringList{u"Framewise"_qs, u"Tunebox"_qs, u"Voxa"_qs}));
        PrivacyPhotoItem* frame = row(service, u"Framewise"_qs);
        QVERIFY(frame->hasPicker());
        QVERIFY(!frame->showPickerOptions());
        QVERIFY(!frame->hideControl());
        QVERIFY(frame->enabled());
        QCOMPARE(frame->statusText(), u"Full access"_qs);
        QVERIFY(frame->hasDetailsButton());  // newer format

        PrivacyPhotoItem* tune = row(service, u"Tunebox"_qs);
        QVERIFY(tune->hideControl());
        QVERIFY(!tune->enabled());
        QVERIFY(!tune->authRecord());
        QCOMPARE(tune->statusText(), u"Picker access"_qs);
        QVERIFY(tune->showPickerOptions());
        QVERIFY(tune->hasDetailsButton());
        QVERIFY(!tune->detailsLocked());  // usable with the switch off

        PrivacyPhotoItem* voxaRow = row(service, u"Voxa"_qs);
        QVERIFY(voxaRow->authRecord());
        QCOMPARE(service.pickerUsageApps().size(), 3);
    }

    // Rows are kept while they stay of one kind; a record for a picker-only app, or a record of
    // another format, makes a new row with the controls of its record. Nothing changed: no new row.
    void rowsKeptOrMadeAnew()
    {
        PrivacyPhotosService service;
        put(u"com.frame.editor"_qs, Platform::kKonsaAuthorizationFull, 1);
        presented(u"com.tune.player"_qs, 60);
        reload(service);
        QPointer<PrivacyPhotoItem> frame = row(service, u"Framewise"_qs);
        QPointer<PrivacyPhotoItem> tune = row(service, u"Tunebox"_qs);
        QVERIFY(frame && tune);
        QVERIFY(!frame->hasDetailsButton());  // format 1, no picker options

        reload(service);
        QCOMPARE(row(service, u"Framewise"_qs), frame.data());
        QCOMPARE(row(service, u"Tunebox"_qs), tune.data());

        put(u"com.frame.editor"_qs, Platform::kKonsaAuthorizationNone, 1);  // same format: kept, follows its record
        reload(service);
        QCOMPARE(row(service, u"Framewise"_qs), frame.data());
        QVERIFY(!frame->enabled());

        put(u"com.frame.editor"_qs, Platform::kKonsaAuthorizationFull, 2);
        put(u"com.tune.player"_qs, Platform::kKonsaAuthorizationLimited, 2);
        reload(service);
        PrivacyPhotoItem* newFrame = row(service, u"Framewise"_qs);
        PrivacyPhotoItem* newTune = row(service, u"Tunebox"_qs);
        QVERIFY(newFrame != frame.data() && newTune != tune.data());
        QVERIFY(newFrame->hasDetailsButton());
        QVERIFY(!newTune->hideControl());
        QVERIFY(newTune->enabled());
        QCOMPARE(newTune->accessLevel(), 1);
        QCOMPARE(newTune->statusText(), u"Limited access"_qs);
        QTRY_VERIFY(frame.isNull() && tune.isNull());  // retired once no list shows them
    }

    // A change of the picker's log reloads the list by itself.
    void pickerChangeReloads()
    {
        PrivacyPhotosService service;
        reload(service);
        QVERIFY(service.appList().isEmpty());
        presented(u"com.tune.player"_qs, 60, true);
        QTRY_COMPARE(names(service), QStringList{u"Tunebox"_qs});
        QVERIFY(service.pickerUsesOptions(u"com.tune.player"_qs));
        QVERIFY(!photos().clearPresentations());
        QTRY_VERIFY(service.appList().isEmpty());
        QVERIFY(service.pickerUsageApps().isEmpty());
    }

    // Loads under way together (two here, and those the changes start): only the latest builds
    // and publishes rows.
    void overlappingLoads()
    {
        PrivacyPhotosService service;
        reload(service);
        put(u"com.frame.editor"_qs, Platform::kKonsaAuthorizationFull);
        presented(u"com.tune.player"_qs, 60);
        int completed = 0;
        service.loadAppList([&] { ++completed; });
        service.loadAppList([&] { ++completed; });
        QTRY_COMPARE(completed, 2);
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(names(service), (QStringList{u"Framewise"_qs, u"Tunebox"_qs}));
        // No row was made that no list shows.
        QCOMPARE(service.findChildren<PrivacyPhotoItem*>(Qt::FindDirectChildrenOnly).size(), 2);
    }

    // No connection to the consent database: an empty list, no picker-only rows either.
    void noConnection()
    {
        PrivacyPhotosService service;
        reload(service);
        presented(u"com.tune.player"_qs, 60);
        settle();
        machine->platform().konsa().failNextConnection();
        reload(service);
        QVERIFY(service.appListIsReady());
        QVERIFY(service.appList().isEmpty());
    }
};

QTEST_MAIN(TestPrivacyPhotosService)
#include "tst_PrivacyPhotosService.moc"
