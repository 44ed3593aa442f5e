// The Location Services page offscreen: the switch and a row per app (locked while location
// services are off), the System Services row with its recent-use mark and its button, the
// footnote's disclosure link, and the reveal that scrolls to the System Services row and opens
// the sheet.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Privacy/Location/PrivacyLocationSystemService.h"
#include "Privacy/Location/SystemService.h"
#include "Support/AlertManager.h"

#include "Platform/ActionLog.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedPrivacyDisclosure.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;
using Simulated::SimulatedLocationService;

namespace {

const QByteArray kAdminPassword = "correct horse";

// A machine with `apps` apps that use location (every second one allowed), the service, and its
// page loaded over it.
struct Fixture {
    TestMachine machine;
    std::unique_ptr<PrivacyLocationService> service;
    QmlTestView view;  // the page goes before its service

    explicit Fixture(int apps = 3, Simulated::DemoMachine::Content content = Simulated::DemoMachine::Content::Empty)
        : machine(content)
    {
        QString error;
        machine.platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error);
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        for (int i = 0; i < apps; ++i) {
            const QString name = u"App %1"_qs.arg(i, 2, 10, QLatin1Char('0'));
            const QString path = machine.platform().workspace().installApplication(u"com.example.app%1"_qs.arg(i), name);
            SimulatedLocationService::Client client;
            client.key = u"com.example.app%1"_qs.arg(i);
            client.bundlePath = path;
            client.authorized = i % 2 == 0;
            machine.platform().location().addClient(client);
        }
    }
    ~Fixture() { AlertManager::shared().resetForTesting(); }

    bool load()
    {
        service = std::make_unique<PrivacyLocationService>();
        if (!QTest::qWaitFor([&] { return service->isServiceEnabled() == location().locationServicesEnabled(); }))
            return false;
        return view.load(u"Extension/Privacy/Location/PrivacyLocationServiceView.qml"_qs,
                         {{u"model"_qs, QVariant::fromValue<QObject*>(service.get())}});
    }
    SimulatedLocationService& location() { return machine.platform().location(); }
    QQuickItem* find(const QString& name) const { return view.find(name); }
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    bool sheetOpen() const { return shown(u"SystemServicesList"_qs); }
    QQuickItem* list() const { return find(u"LocationAppList"_qs); }
    // Where the System Services row stands in the list's view.
    qreal systemServicesRowY() const { return find(u"Privacy_SystemServices"_qs)->mapToItem(list(), QPointF(0, 0)).y(); }
};

} // namespace

class TestPrivacyLocationServiceView : public QObject {
    Q_OBJECT

private slots:
    // The switch as stored, a switch per app, the System Services row and the footnote's link,
    // worded by the platform. Showing the page follows app status and the System Services rows.
    void showsTheSection()
    {
        Fixture f;
        QVERIFY(f.load());
        QVERIFY(f.find(u"Location_Services_Toggle"_qs)->property("checked").toBool());
        QTRY_VERIFY(f.shown(u"App 02_Toggle"_qs));
        for (int i = 0; i < 3; ++i) {
            QQuickItem* toggle = f.find(u"App 0%1_Toggle"_qs.arg(i));
            QVERIFY(toggle->isEnabled());
            QCOMPARE(toggle->property("checked").toBool(), i % 2 == 0);
        }
        QVERIFY(f.shown(u"Privacy_SystemServices"_qs));
        QVERIFY(f.find(u"SystemServicesDetailsButton"_qs)->isEnabled());
        QVERIFY(!f.shown(u"SystemServices_Recent"_qs));
        QVERIFY(f.shown(u"LocationRecentlyAccessedNote"_qs));
        QTRY_COMPARE(f.find(u"LocationDisclosureLink"_qs)->property("text").toString(),
                     u"About Location Services & Privacy…"_qs);
        QVERIFY(f.service->isAppStatusRegistered());
        QVERIFY(!f.service->systemService()->disabled());
        QVERIFY(!f.sheetOpen());
    }

    // Location services off: the app switches are locked, the System Services model is disabled,
    // and its button still opens the sheet.
    void locationServicesOff()
    {
        Fixture f;
        QVERIFY(f.location().setEnabled(false));
        QVERIFY(f.load());
        QTRY_VERIFY(f.shown(u"App 00_Toggle"_qs));
        QVERIFY(!f.find(u"Location_Services_Toggle"_qs)->property("checked").toBool());
        QVERIFY(!f.find(u"App 00_Toggle"_qs)->isEnabled());
        QVERIFY(f.service->systemService()->disabled());
        QQuickItem* details = f.find(u"SystemServicesDetailsButton"_qs);
        QVERIFY(details->isEnabled());
        QmlTestView::click(details);
        QVERIFY(f.service->systemService()->showSystemServices());
        QTRY_VERIFY(f.sheetOpen());
    }

    // No app uses location: the switch, the System Services row and the footnote, no placeholder.
    void emptyList()
    {
        Fixture f(0);
        QVERIFY(f.load());
        QTRY_VERIFY(f.service->appListIsReady());
        QCOMPARE(f.service->appListModel()->count(), 0);
        QVERIFY(f.shown(u"Location_Services_Toggle"_qs));
        QVERIFY(f.shown(u"Privacy_SystemServices"_qs));
        QVERIFY(f.shown(u"LocationRecentlyAccessedNote"_qs));
        QVERIFY(!f.find(u"emptyAppList"_qs));
    }

    // The mark on the System Services row follows the System Services rows' marks.
    void recentMarkOnTheSystemServicesRow()
    {
        Fixture f(0, Simulated::DemoMachine::Content::Demo);
        QVERIFY(f.load());
        QTRY_VERIFY(f.service->systemService()->didLoad());
        f.machine.advance(PrivacyLocationSystemService::kRecentPassDelay);
        QTRY_VERIFY(f.service->systemService()->hasRecentlyAccessedService());
        QTRY_VERIFY(f.shown(u"SystemServices_Recent"_qs));
        QTRY_VERIFY(!f.service->systemServicesImage().isEmpty());
    }

    // The demo machine shows what its description promises: every kind of app row, among them
    // the one allowed by the system, which names an app the machine has; no system component
    // among the apps; the search suggestions in the System Services sheet, allowed.
    void demoMachineRows()
    {
        Fixture f(0, Simulated::DemoMachine::Content::Demo);
        QVERIFY(f.load());
        QTRY_VERIFY(f.service->appListIsReady());
        const QString library = f.machine.platform().machine().systemLibraryDir();
        QStringList names;
        const ApplicationItem* bySystem = nullptr;
        for (ApplicationItem* row : f.service->appList()) {
            names.append(row->name());
            QVERIFY2(!row->path().startsWith(library), qPrintable(row->path()));
            if (row->whiteListed())
                bySystem = row;
        }
        QCOMPARE(names, (QStringList{u"Chatterly"_qs, u"Codelane"_qs, u"Ledgerly"_qs, u"Linewright"_qs, u"Meetly"_qs,
                                     u"Stillroom"_qs, u"Trailmap"_qs, u"Tunebox"_qs}));
        QVERIFY(bySystem);
        QCOMPARE(bySystem->path(), f.machine.platform().workspace().applicationPath(u"com.orvane.Linewright"_qs));
        QVERIFY(!bySystem->missing());
        QVERIFY(bySystem->_enabled());
        QTRY_VERIFY(f.shown(bySystem->name() + u"_Toggle"_qs));

        QTRY_VERIFY(f.service->systemService()->didLoad());
        const QList<SystemService*> rows = f.service->systemService()->serviceList();
        const auto suggestions = std::find_if(rows.cbegin(), rows.cend(), [](const SystemService* row) {
            return row->bundlePaths().join(u'|').endsWith(u"/SuggestraLocation.bundle"_qs);
        });
        QVERIFY(suggestions != rows.cend());
        QTRY_VERIFY((*suggestions)->_enabled());
    }

    void reveal_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("System Services") << u"Privacy_SystemServices"_qs << true;
        QTest::newRow("Location Services") << u"Privacy_LocationServices"_qs << false;
        QTest::newRow("Location") << u"Privacy_Location"_qs << false;
    }

    // A reveal that opens the page: only the System Services key scrolls its row into view (to
    // the top, as far as the list goes) and opens the sheet; every key is taken.
    void reveal()
    {
        QFETCH(QString, key);
        QFETCH(bool, opens);
        Fixture f(40);
        auto service = std::make_unique<PrivacyLocationService>();
        service->setScrollToService(key);
        f.service = std::move(service);
        QTRY_VERIFY(f.service->isServiceEnabled());
        QVERIFY(f.view.load(u"Extension/Privacy/Location/PrivacyLocationServiceView.qml"_qs,
                            {{u"model"_qs, QVariant::fromValue<QObject*>(f.service.get())}}));
        QVERIFY(!f.service->scrollToService());
        QTRY_COMPARE(f.service->appListModel()->count(), 40);
        QTRY_COMPARE(f.sheetOpen(), opens);
        QQuickItem* list = f.list();
        if (opens) {
            QTRY_VERIFY(list->property("contentY").toReal() > 0);
            const qreal y = f.systemServicesRowY();
            QVERIFY2(y >= 0 && y < list->height() - 40, qPrintable(QString::number(y)));
        } else {
            QTest::qWait(50);
            QVERIFY(f.systemServicesRowY() > list->height());
        }
    }

    // The same reveal while the page is up.
    void revealWhileShown()
    {
        Fixture f;
        QVERIFY(f.load());
        QTRY_VERIFY(f.service->appListIsReady());
        f.service->setScrollToService(u"Privacy_LocationServices"_qs);
        QTRY_VERIFY(!f.service->scrollToService());
        QVERIFY(!f.sheetOpen());
        f.service->setScrollToService(u"Privacy_SystemServices"_qs);
        QTRY_VERIFY(f.sheetOpen());
        QVERIFY(!f.service->scrollToService());
    }

    // The link shows the location disclosure over the page's window, clicked or pressed by a
    // screen reader; without a window, nothing.
    void disclosureLink_data()
    {
        QTest::addColumn<bool>("screenReader");
        QTest::newRow("clicked") << false;
        QTest::newRow("pressed by a screen reader") << true;
    }
    void disclosureLink()
    {
        QFETCH(bool, screenReader);
        Fixture f;
        QVERIFY(f.load());
        const QString shown = u"present privacy disclosure com.orvane.onboarding.locationservices"_qs;
        f.service->presentDisclosure(nullptr);
        QVERIFY(!Platform::actions().recorded().contains(shown));
        QQuickItem* link = f.find(u"LocationDisclosureLink"_qs);
        QTRY_VERIFY(link->width() > 0);
        if (screenReader) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
            QVERIFY(accessible && accessible->actionInterface());
            QCOMPARE(accessible->role(), QAccessible::Link);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            QmlTestView::click(link);
        }
        QVERIFY(Platform::actions().recorded().contains(shown));
    }

    // The switch shows what is stored: a refused authorization leaves it on, an allowed one
    // turns it off once the location service reports it.
    void masterSwitch()
    {
        Fixture f;
        AuthenticationWindowHost host(f.view.window());
        host.registerHost();
        QVERIFY(f.load());
        QQuickItem* toggle = f.find(u"Location_Services_Toggle"_qs);
        f.machine.platform().prompts().cancelNextPrompt();
        QmlTestView::click(toggle);
        QTRY_COMPARE(f.machine.platform().prompts().promptsBegun(), 1);
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QVERIFY(toggle->property("checked").toBool());

        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QmlTestView::click(toggle);
        QVERIFY(toggle->property("checked").toBool());
        QTRY_VERIFY(!f.location().locationServicesEnabled());
        for (int i = 0; i < 100 && toggle->property("checked").toBool(); ++i) {
            f.machine.advance(50ms);
            QTest::qWait(10);
        }
        QVERIFY(!toggle->property("checked").toBool());
        QTRY_VERIFY(!f.find(u"App 00_Toggle"_qs)->isEnabled());
    }
};

QTEST_MAIN(TestPrivacyLocationServiceView)
#include "tst_PrivacyLocationServiceView.moc"
