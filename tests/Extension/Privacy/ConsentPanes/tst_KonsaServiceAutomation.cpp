// The automation service and the tree list: the tree built from the shared provider's records,
// open apps kept open across rebuilds, a switch written towards the controlled app after
// authorization, the flattened list's inserts and removals, and the page offscreen.

#include "HierarchyRows.h"
#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceEntry.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceHierarchyListModel.h"
#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/ConsentPanes/KonsaServiceAutomation.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include "Platform/Simulated/SimulatedNotificationCenter.h"

#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <sqlite3.h>

// The scene graph keeps the texture of an icon shown in a list delegate past the window's end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QSGTexture::QSGTexture\nleak:QPixmap::fromImage\nleak:QImageData::create\n";
}

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

const QByteArray kAdminPassword = "correct horse";

QStringList childNames(const RowDescription& parent)
{
    QStringList names;
    for (const RowDescription* child : parent.children().value_or(QList<RowDescription*>()))
        names.append(child->service()->name());
    return names;
}

} // namespace

class TestKonsaServiceAutomation : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    Simulated::SimulatedKonsaService* konsa = nullptr;

    QString install(const QString& id, const QString& name) { return machine->platform().workspace().installApplication(id, name); }
    void pair(const QString& controller, const QString& controlled, int value, bool managed = false)
    {
        Stored record = Stored::make(kKonsaServiceOrvaneEvents, {controller, Platform::kKonsaIdentityBundleIdentifier}, value, managed);
        record.indirectObject = Platform::KonsaIdentity{controlled, Platform::kKonsaIdentityBundleIdentifier};
        QCOMPARE(konsa->put(record), Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    int storedPair(const QString& controller, const QString& controlled)
    {
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(kKonsaServiceOrvaneEvents)) {
            if (record->subject->identifier == controller && record->indirectObject
                && record->indirectObject->identifier == controlled)
                return record->authorizationValue;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        QString error;
        QVERIFY2(machine->platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error),
                 qPrintable(error));
        install(u"com.test.zeta"_qs, u"Zeta Script"_qs);
        install(u"com.test.alpha"_qs, u"alpha Tool"_qs);
        install(u"com.test.c1"_qs, u"Calendar"_qs);
        install(u"com.test.c2"_qs, u"Contacts"_qs);
        install(u"com.test.c3"_qs, u"Music"_qs);
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }

    void cleanup()
    {
        // Records forced by a profile refuse removal: empty the database as its own tools would.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(machine->platform().machine().konsaDatabase().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DELETE FROM consents", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        machine->platform().systemCenter().post(Platform::KonsaService::kAccessChangedNotification);
        QTRY_VERIFY(PrivacyServicesProvider::shared().konsaIDToAppRecords().value(kKonsaServiceOrvaneEvents).isEmpty());
    }

    void cleanupTestCase() { machine.reset(); }

    // One group per controlling app, sorted by name, with its controlled apps in record order;
    // any access is on, none is off; a controlled app that is not installed, or a record without
    // one, leaves no row (the latter with a warning). The same controlled app under two apps
    // gives two rows with one id.
    void buildsTree()
    {
        pair(u"com.test.zeta"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull, /*managed*/ true);
        pair(u"com.test.zeta"_qs, u"com.test.c2"_qs, Platform::kKonsaAuthorizationNone);
        pair(u"com.test.zeta"_qs, u"com.test.c3"_qs, Platform::kKonsaAuthorizationLimited);
        pair(u"com.test.zeta"_qs, u"com.test.gone"_qs, Platform::kKonsaAuthorizationFull);
        pair(u"com.test.alpha"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationAddOnly);
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceOrvaneEvents, {u"com.test.alpha"_qs, Platform::kKonsaIdentityBundleIdentifier},
                                         Platform::kKonsaAuthorizationFull)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);

        LogCapture log;
        KonsaServiceAutomation service;
        QTRY_COMPARE(appNames(service), (QStringList{u"alpha Tool"_qs, u"Zeta Script"_qs}));
        QVERIFY(service.didLoad());
        QVERIFY(service.appListIsReady());
        QVERIFY(log.contains(u"Missing required info! (IndirectObjectIdentityBundleID = nil)"_qs, QtWarningMsg));

        const RowDescription* zeta = appRow(service, u"Zeta Script"_qs);
        QCOMPARE(childNames(*zeta), (QStringList{u"Calendar"_qs, u"Contacts"_qs, u"Music"_qs}));
        QVERIFY(zeta->application()->isHeader());
        QVERIFY(zeta->application()->isManaged());  // from the first record of the app
        QList<bool> states;
        for (const RowDescription* child : *zeta->children())
            states.append(child->service()->state());
        QCOMPARE(states, (QList<bool>{true, false, true}));
        const RowDescription* alpha = appRow(service, u"alpha Tool"_qs);
        QCOMPARE(childNames(*alpha), QStringList{u"Calendar"_qs});
        QVERIFY(alpha->children()->first()->service()->state());
        QCOMPARE(alpha->children()->first()->id(), zeta->children()->first()->id());
        QCOMPARE(zeta->children()->first()->service()->konsaService(), kKonsaServiceOrvaneEvents);

        QCOMPARE(service.contentView().source.fileName(), u"KonsaServiceAutomationView.qml"_qs);
    }

    // A rebuild keeps open the apps that were open, and only those; equal records rebuild nothing.
    void openAppsStayOpen()
    {
        pair(u"com.test.zeta"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull);
        pair(u"com.test.alpha"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceAutomation service;
        QTRY_COMPARE(service.content().size(), 2);
        appRow(service, u"Zeta Script"_qs)->setExpanded(true);
        const QList<RowDescription*> before = service.content();

        pair(u"com.test.zeta"_qs, u"com.test.c2"_qs, Platform::kKonsaAuthorizationFull);
        QTRY_VERIFY(service.content() != before);
        QVERIFY(appRow(service, u"Zeta Script"_qs)->expanded());
        QVERIFY(!appRow(service, u"alpha Tool"_qs)->expanded());
        QCOMPARE(childNames(*appRow(service, u"Zeta Script"_qs)), (QStringList{u"Calendar"_qs, u"Contacts"_qs}));

        // The same records again: the rows stay.
        const QList<RowDescription*> rebuilt = service.content();
        QSignalSpy published(&service, &KonsaServiceWithHierarchy::contentChanged);
        pair(u"com.test.zeta"_qs, u"com.test.c2"_qs, Platform::kKonsaAuthorizationFull);
        QTest::qWait(600);
        QCOMPARE(published.count(), 0);
        QCOMPARE(service.content(), rebuilt);
    }

    // publishContent: one open app opens at most one new row; an app open before and missing
    // after leaves no trace when it comes back.
    void publishContentMatchesOpenApps()
    {
        KonsaServiceWithHierarchy service(u"kKonsaServiceTest"_qs, u"TEST"_qs, PrivacyService::IconSource::none(), false,
                                          false, std::nullopt, false, false, false);
        auto app = [](const QString& path) {
            return new RowDescription(new ApplicationItem(path, path.mid(1), false, true, {}), nullptr, QList<RowDescription*>{});
        };
        service.publishContent({app(u"/a"_qs), app(u"/b"_qs)});
        service.content().at(0)->setExpanded(true);
        service.content().at(1)->setExpanded(true);
        service.publishContent({app(u"/a"_qs), app(u"/a"_qs), app(u"/c"_qs)});
        QCOMPARE(service.content().at(0)->expanded(), true);
        QCOMPARE(service.content().at(1)->expanded(), false);
        QCOMPARE(service.content().at(2)->expanded(), false);
        service.publishContent({app(u"/b"_qs)});
        QVERIFY(!service.content().at(0)->expanded());
        QVERIFY(service.didLoad());
        QVERIFY(service.appListIsReady());
        QVERIFY(!service.isRemoveDisabled(std::nullopt));
    }

    // Switching a controlled app off writes the consent towards it after authorization; the
    // rebuilt tree shows it off with its app still open.
    void switchWritesTowardsControlledApp()
    {
        pair(u"com.test.zeta"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull);
        pair(u"com.test.zeta"_qs, u"com.test.c2"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceAutomation service;
        QTRY_COMPARE(service.content().size(), 1);
        service.content().first()->setExpanded(true);
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        const QList<RowDescription*> before = service.content();
        service.content().first()->children()->at(1)->service()->setState(false);
        QTRY_COMPARE_WITH_TIMEOUT(storedPair(u"com.test.zeta"_qs, u"com.test.c2"_qs), int(Platform::kKonsaAuthorizationNone), 30000);
        QCOMPARE(storedPair(u"com.test.zeta"_qs, u"com.test.c1"_qs), int(Platform::kKonsaAuthorizationFull));
        QTRY_VERIFY(service.content() != before);
        QVERIFY(service.content().first()->expanded());
        QVERIFY(!service.content().first()->children()->at(1)->service()->state());
        host.unregisterHost();
    }

    // The flat list: opening an app inserts its rows after it, closing removes them; a rebuild
    // changes only what changed and keeps the selection; a managed consent cannot be selected.
    void flatList()
    {
        pair(u"com.test.zeta"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull, /*managed*/ true);
        pair(u"com.test.zeta"_qs, u"com.test.c2"_qs, Platform::kKonsaAuthorizationFull);
        pair(u"com.test.alpha"_qs, u"com.test.c3"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceAutomation service;
        QTRY_COMPARE(service.content().size(), 2);
        KonsaServiceHierarchyListModel model;
        model.setService(&service);
        QCOMPARE(model.count(), 2);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.toggleExpanded(1);  // Zeta Script
        QCOMPARE(model.count(), 4);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(model.data(model.index(2), KonsaServiceHierarchyListModel::DepthRole).toInt(), 1);
        QVERIFY(!model.data(model.index(2), KonsaServiceHierarchyListModel::SelectableRole).toBool());
        model.select(2);
        QVERIFY(model.selection().isEmpty());
        model.select(3);
        const QString selected = model.rowAt(3)->id();
        QCOMPARE(model.selection(), selected);
        QVERIFY(!model.removeDisabled());

        // A new record for the other app: the open app's rows stay where they are.
        inserted.clear();
        pair(u"com.test.alpha"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull);
        QTRY_VERIFY(childNames(*appRow(service, u"alpha Tool"_qs)).size() == 2);
        QCOMPARE(model.count(), 4);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.rowAt(1), appRow(service, u"Zeta Script"_qs));
        QCOMPARE(model.selection(), selected);
        QVERIFY(model.data(model.index(3), KonsaServiceHierarchyListModel::SelectedRole).toBool());

        model.toggleExpanded(1);
        QCOMPARE(model.count(), 2);
        QCOMPARE(removed.count(), 1);
    }

    // The page: the empty text without records; otherwise the summary and one group per app,
    // whose switches show once the group is open.
    void page()
    {
        {
            KonsaServiceAutomation empty;
            QTRY_VERIFY(empty.appListIsReady());
            QmlTestView view;
            QVERIFY(view.load(u"Extension/Privacy/ConsentPanes/KonsaServiceAutomationView.qml"_qs, {{u"model"_qs, QVariant::fromValue(&empty)}}));
            QTRY_VERIFY(view.find(u"emptyAppList"_qs));
        }
        pair(u"com.test.zeta"_qs, u"com.test.c1"_qs, Platform::kKonsaAuthorizationFull);
        pair(u"com.test.zeta"_qs, u"com.test.c2"_qs, Platform::kKonsaAuthorizationNone, /*managed*/ true);
        pair(u"com.test.alpha"_qs, u"com.test.c3"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceAutomation service;
        QTRY_COMPARE(service.content().size(), 2);
        QmlTestView view;
        QQuickItem* root = view.load(u"Extension/Privacy/ConsentPanes/KonsaServiceAutomationView.qml"_qs, {{u"model"_qs, QVariant::fromValue(&service)}});
        QVERIFY(root);
        view.window()->resize(640, 480);
        root->setSize(QSizeF(640, 480));
        QTRY_VERIFY(view.find(u"summary"_qs));
        QTRY_VERIFY(view.find(u"Zeta Script_Disclosure"_qs));
        QVERIFY(!view.find(u"Calendar_Toggle"_qs));
        QmlTestView::click(view.find(u"Zeta Script_Disclosure"_qs));
        QTRY_VERIFY(view.find(u"Calendar_Toggle"_qs));
        QQuickItem* on = view.find(u"Calendar_Toggle"_qs);
        QQuickItem* managed = view.find(u"Contacts_Toggle"_qs);
        QVERIFY(on->property("checked").toBool());
        QVERIFY(on->isEnabled());
        QVERIFY(!managed->property("checked").toBool());
        QVERIFY(!managed->isEnabled());
        QVERIFY(view.find(u"Contacts_Managed"_qs)->isVisible());
        QVERIFY(!view.find(u"Music_Toggle"_qs));  // its app is closed

        if (qEnvironmentVariableIsSet("SENTIVA_GRAB")) {
            auto grab = root->grabToImage();
            QTRY_VERIFY(grab->image().width() > 0);
            grab->saveToFile(qEnvironmentVariable("SENTIVA_GRAB"));
        }
    }
};

QTEST_MAIN(TestKonsaServiceAutomation)
#include "tst_KonsaServiceAutomation.moc"
