// The per-app authorization services (calendars, pasteboard) against the simulated consent
// database: rows by app path kept across loads, their access levels, sorting, and the loads
// that find nothing.

#include "PoolGate.h"
#include "TestMachine.h"

#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/AppListModel.h"
#include "Privacy/ConsentPanes/PrivacyCalendarItem.h"
#include "Privacy/ConsentPanes/PrivacyPasteboardItem.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Support/PendingLoads.h"

#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <memory>

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

QStringList names(const PrivacyService& service)
{
    QStringList out;
    for (const ApplicationItem* row : service.appList())
        out.append(row->name());
    return out;
}

template <typename Item>
Item* row(const PrivacyService& service, const QString& name)
{
    for (ApplicationItem* item : service.appList()) {
        if (item->name() == name)
            return qobject_cast<Item*>(item);
    }
    return nullptr;
}

} // namespace

class TestKonsaAuthService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    Simulated::SimulatedKonsaService* konsa = nullptr;

    void put(const QString& service, const QString& bundleID, int value)
    {
        QCOMPARE(konsa->put(Stored::make(service, {bundleID, Platform::kKonsaIdentityBundleIdentifier}, value)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    int stored(const QString& service, const QString& bundleID)
    {
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(service)) {
            if (record->subject && record->subject->identifier == bundleID)
                return record->authorizationValue;
        }
        return -1;
    }
    KonsaAuthService* fromLoader(const QString& id)
    {
        return qobject_cast<KonsaAuthService*>(PrivacyServicesProvider::shared().serviceWithID(id));
    }

private slots:
    void initTestCase()
    {
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        auto& workspace = machine->platform().workspace();
        workspace.installApplication(u"com.zed.app"_qs, u"Zed"_qs);
        workspace.installApplication(u"com.alpha.app"_qs, u"alpha"_qs);
        workspace.installApplication(u"com.beta.app"_qs, u"Beta"_qs);
        // The shared provider makes the services of the bundle's list.
        PrivacyServicesProvider::shared();
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }
    void cleanupTestCase() { machine.reset(); }

    // The calendars service from the service list: rows sorted by name as people read them,
    // with the record's access; a second load keeps the rows of apps that still have a record,
    // gives them the new record, and drops the others.
    void calendarsKeepRowsAcrossLoads()
    {
        KonsaAuthService* calendars = fromLoader(u"CALENDARS"_qs);
        QVERIFY(calendars);
        QCOMPARE(calendars->konsaID(), kKonsaServiceCalendar);
        QVERIFY(calendars->isAppListEmpty());
        put(kKonsaServiceCalendar, u"com.zed.app"_qs, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceCalendar, u"com.alpha.app"_qs, Platform::kKonsaAuthorizationAddOnly);
        put(kKonsaServiceCalendar, u"com.beta.app"_qs, Platform::kKonsaAuthorizationNone);

        const ServiceContentView page = calendars->contentView();
        QCOMPARE(page.source.fileName(), u"ApplicationKonsaAuthItemView.qml"_qs);
        QTRY_VERIFY(calendars->didLoad());
        QTRY_COMPARE(names(*calendars), (QStringList{u"alpha"_qs, u"Beta"_qs, u"Zed"_qs}));
        QVERIFY(calendars->appListIsReady());
        QCOMPARE(calendars->appListModel()->count(), 3);
        auto* alpha = row<PrivacyCalendarItem>(*calendars, u"alpha"_qs);
        QPointer<PrivacyCalendarItem> beta = row<PrivacyCalendarItem>(*calendars, u"Beta"_qs);
        auto* zed = row<PrivacyCalendarItem>(*calendars, u"Zed"_qs);
        QVERIFY(alpha && beta && zed);
        QCOMPARE(alpha->accessLevel(), 2);
        QCOMPARE(alpha->statusText(), u"Add only access"_qs);
        QVERIFY(!beta->enabled());
        QCOMPARE(zed->accessLevel(), 0);

        // The level chosen for an app is written and read back by the next load.
        zed->setAccessLevel(2);
        QTRY_COMPARE(stored(kKonsaServiceCalendar, u"com.zed.app"_qs), int(Platform::kKonsaAuthorizationAddOnly));
        QCOMPARE(konsa->remove(kKonsaServiceCalendar, {u"com.beta.app"_qs, Platform::kKonsaIdentityBundleIdentifier}),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
        bool loaded = false;
        calendars->loadAppList([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        // A load the removal's announcement started may overtake this one: the list follows.
        QTRY_COMPARE(names(*calendars), (QStringList{u"alpha"_qs, u"Zed"_qs}));
        QCOMPARE(row<PrivacyCalendarItem>(*calendars, u"alpha"_qs), alpha);
        QCOMPARE(row<PrivacyCalendarItem>(*calendars, u"Zed"_qs), zed);
        QCOMPARE(zed->accessLevel(), 2);
        QCOMPARE(zed->statusText(), u"Add only access"_qs);
        QTRY_VERIFY(beta.isNull());  // gone once no list shows it

        // The switch turns full access on and off.
        alpha->setEnabled(false);
        QTRY_COMPARE(stored(kKonsaServiceCalendar, u"com.alpha.app"_qs), int(Platform::kKonsaAuthorizationNone));
    }

    // The pasteboard service: a picker per app; a choice is written.
    void pasteboardPicker()
    {
        KonsaAuthService* pasteboard = fromLoader(u"PASTEBOARD_ACCESS"_qs);
        QVERIFY(pasteboard);
        put(kKonsaServicePasteboard, u"com.beta.app"_qs, Platform::kKonsaAuthorizationFull);
        bool loaded = false;
        pasteboard->loadAppList([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        auto* beta = row<PrivacyPasteboardItem>(*pasteboard, u"Beta"_qs);
        QVERIFY(beta);
        QCOMPARE(beta->privacyState(), PrivacyStateValue::allowed);
        QVERIFY(!beta->hasStatus());
        beta->setPrivacyState(PrivacyStateValue::denied);
        QTRY_COMPARE(stored(kKonsaServicePasteboard, u"com.beta.app"_qs), int(Platform::kKonsaAuthorizationNone));
        QTRY_VERIFY(!beta->processing());
    }

    // No connection to the database: an empty list, ready.
    void noConnectionGivesEmptyList()
    {
        KonsaAuthService service(kKonsaServicePhotos, u"PHOTOS"_qs, PrivacyService::IconSource::none(), false,
                                 QStringList{u"Privacy_Photos"_qs});
        put(kKonsaServicePhotos, u"com.zed.app"_qs, Platform::kKonsaAuthorizationFull);
        // Every reader of the change has read it: the next connection is this page's own. (The
        // change's read can join one already under way, so what counts is the record filed.)
        const auto& provider = PrivacyServicesProvider::shared();
        QTRY_VERIFY(provider.appsWithAccessCount(kKonsaServicePhotos) == 1 && !provider.readingRecords()
                    && PendingLoads::shared().settled());
        konsa->failNextConnection();
        bool loaded = false;
        service.loadAppList([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(service.appListIsReady());
        QVERIFY(service.isAppListEmpty());

        loaded = false;
        service.loadAppList([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QCOMPARE(names(service), QStringList{u"Zed"_qs});
    }

    // Loads under way together publish in the order they were made: a read that answers after
    // a later one shows nothing older than it. (A consent of its own, so that no service of the
    // list reads it meanwhile.)
    void overlappingLoadsPublishInOrder_data()
    {
        QTest::addColumn<bool>("calendarRows");
        QTest::newRow("calendar rows") << true;
        QTest::newRow("pasteboard rows") << false;
    }
    void overlappingLoadsPublishInOrder()
    {
        QFETCH(bool, calendarRows);
        const QString konsaID = calendarRows ? u"kKonsaServiceTestCalendar"_qs : u"kKonsaServiceTestPasteboard"_qs;
        put(konsaID, u"com.zed.app"_qs, Platform::kKonsaAuthorizationFull);
        KonsaAuthService service(konsaID, u"CALENDARS"_qs, PrivacyService::IconSource::none(), false, std::nullopt,
                                 calendarRows ? KonsaAuthService::itemType<PrivacyCalendarItem>()
                                              : KonsaAuthService::itemType<PrivacyPasteboardItem>());

        konsa->holdNextRead(konsaID);
        bool older = false;
        service.loadAppList([&] { older = true; });
        QTRY_VERIFY(konsa->readIsHeld());
        put(konsaID, u"com.alpha.app"_qs, Platform::kKonsaAuthorizationFull);
        service.loadAppList();  // (and the one the change starts)
        QTRY_COMPARE(names(service), (QStringList{u"alpha"_qs, u"Zed"_qs}));

        // Whatever is published from here on is no older.
        QStringList published;
        QObject context;
        connect(&service, &PrivacyService::appListChanged, &context, [&] { published.append(names(service).join(u", "_qs)); });
        konsa->releaseHeldRead();
        QTRY_VERIFY(older);
        QTRY_VERIFY(PendingLoads::shared().settled());
        for (const QString& list : std::as_const(published))
            QCOMPARE(list, u"alpha, Zed"_qs);
        QCOMPARE(names(service), (QStringList{u"alpha"_qs, u"Zed"_qs}));
    }

    // The page's load, overtaken by the one a change starts, marks the page loaded only once rows
    // at least as new as the ones it asked for are shown, never with the list still empty.
    void overtakenLoadCompletesWithNewerRows()
    {
        const QString konsaID = u"kKonsaServiceTestOvertaken"_qs;
        put(konsaID, u"com.zed.app"_qs, Platform::kKonsaAuthorizationFull);
        KonsaAuthService service(konsaID, u"CALENDARS"_qs, PrivacyService::IconSource::none(), false, std::nullopt,
                                 KonsaAuthService::itemType<PrivacyCalendarItem>());
        std::optional<QStringList> shownWhenLoaded;
        connect(&service, &PrivacyService::didLoadChanged, &service, [&] { shownWhenLoaded = names(service); });

        {
            const PoolGate gate;
            service.contentView();  // the page opens and loads
        }
        QThreadPool::globalInstance()->waitForDone();  // its read has answered, not yet taken in
        put(konsaID, u"com.alpha.app"_qs, Platform::kKonsaAuthorizationFull);
        konsa->holdNextRead(konsaID);
        service.loadAppList();  // the change's load
        QTRY_VERIFY(konsa->readIsHeld());
        konsa->releaseHeldRead();
        QTRY_VERIFY(shownWhenLoaded.has_value());
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(*shownWhenLoaded, (QStringList{u"alpha"_qs, u"Zed"_qs}));
        QVERIFY(service.didLoad());
    }
};

QTEST_MAIN(TestKonsaAuthService)
#include "tst_KonsaAuthService.moc"
