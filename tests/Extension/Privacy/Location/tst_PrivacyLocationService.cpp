// The location service model over a simulated machine: the master switch with its
// authorization, the device-locating warning and what the location service reports back; the
// silent re-read; the app-status registration and its coalescing; the list shown as a whole or
// merged; the apps' switches.

#include "LogCapture.h"
#include "PoolGate.h"
#include "PostCounter.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Privacy/Location/PrivacyLocationSystemService.h"
#include "Support/AlertManager.h"

#include "Platform/LocationService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Simulated/SimulatedDeviceLocatingService.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

using namespace std::chrono_literals;
using Platform::LocationService;
using Simulated::SimulatedLocationService;

namespace {

const QByteArray kAdminPassword = "correct horse";

// The location-state posts the provider follows.
struct StatePosts : PostCounter {
    StatePosts() : PostCounter(Platform::localCenter(), PrivacyServicesProvider::kLocationServicesStateChanged) {}
};

// A machine with an administrator, a window host, and four apps that use location:
// Stillroom known by its bundle identifier (used an hour ago), Meetly and Ledgerly by their bundle
// path, a Codelane helper by its executable only.
struct Fixture {
    TestMachine machine;
    QWindow window;
    AuthenticationWindowHost host{&window};
    QString apps;
    std::unique_ptr<PrivacyLocationService> service;

    Fixture()
    {
        QString error;
        if (!machine.platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error))
            qFatal("%s", qPrintable(error));
        // The pane asks for its settings right, as the pane model sets it up.
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        auto& workspace = machine.platform().workspace();
        for (const auto& [id, name] : {std::pair{"com.orvane.Fotalia", "Stillroom"}, {"com.meetly.client", "Meetly"},
                                       {"com.ledgerly.finance", "Ledgerly"}, {"com.codelane.ide", "Codelane"}})
            workspace.installApplication(QString::fromLatin1(id), QString::fromLatin1(name));
        apps = machine.platform().machine().applicationsDir();
        QDir().mkpath(machine.platform().machine().systemLibraryDir());
        SimulatedLocationService::Client stillroom = client(u"com.orvane.Fotalia"_qs, true);
        stillroom.bundleIdentifier = u"com.orvane.Fotalia"_qs;
        stillroom.stopped = Platform::clock().now().addSecs(-3600);
        SimulatedLocationService::Client meetly = client(u"com.meetly.client"_qs, true);
        meetly.bundleIdentifier = u"com.meetly.client"_qs;
        meetly.bundlePath = apps + u"/Meetly.app"_qs;
        SimulatedLocationService::Client ledgerly = client(u"com.ledgerly.finance"_qs, false);
        ledgerly.bundlePath = apps + u"/Ledgerly.app"_qs;
        SimulatedLocationService::Client helper = client(u"com.codelane.helper"_qs, true);
        helper.executable = apps + u"/Codelane.app/Contents/Bin/Codelane"_qs;
        for (const auto& c : {stillroom, meetly, ledgerly, helper})
            if (!location().addClient(c))
                qFatal("cannot add the client %s", qPrintable(c.key));
        host.registerHost();
    }
    ~Fixture()
    {
        service.reset();
        AlertManager::shared().resetForTesting();
    }

    static SimulatedLocationService::Client client(const QString& key, bool authorized)
    {
        SimulatedLocationService::Client c;
        c.key = key;
        c.authorized = authorized;
        return c;
    }
    SimulatedLocationService& location() { return machine.platform().location(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
    void allow() { prompts().answerNextPrompt(u"admin"_qs, kAdminPassword); }
    bool clientAuthorized(const QString& key)
    {
        return location().isAuthorized(location().clients().value_or(QVariantMap()).value(key).toMap());
    }

    PrivacyLocationService& make()
    {
        service = std::make_unique<PrivacyLocationService>();
        if (!QTest::qWaitFor([&] { return service->isServiceEnabled() == location().locationServicesEnabled(); }))
            qWarning("the switch was not read");
        return *service;
    }
    // Makes the service with its list shown.
    PrivacyLocationService& makeWithList()
    {
        make();
        bool done = false;
        service->loadAppList([&] { done = true; });
        if (!QTest::qWaitFor([&] { return done; }))
            qWarning("the list was not built");
        return *service;
    }
    ApplicationItem* row(const QString& name) const
    {
        for (ApplicationItem* r : service->appList())
            if (r->name() == name)
                return r;
        return nullptr;
    }
    QStringList names() const
    {
        QStringList out;
        for (const ApplicationItem* r : service->appList())
            out.append(r->name());
        return out;
    }
    // Moves the clock on in 10 ms steps until the condition holds; the time moved, or -1.
    qint64 advanceUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer real;
        real.start();
        qint64 moved = 0;
        while (!condition()) {
            if (real.elapsed() > 20000)
                return -1;
            machine.advance(10ms);
            moved += 10;
            QTest::qWait(2);
        }
        return moved;
    }
    // Lets background work end and its results arrive.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
    }
};

QList<LocationAppRow> values(const QList<ApplicationItem*>& rows)
{
    QList<LocationAppRow> out;
    for (const ApplicationItem* row : rows) {
        LocationAppRow v;
        v.path = row->path();
        v.name = row->name();
        v.authorized = row->enabled();
        v.recentlyAccessed = row->recentlyAccessed();
        out.append(v);
    }
    return out;
}

} // namespace

class TestPrivacyLocationService : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AlertManager::shared().resetForTesting(); }

    // The switch is read at start; writing the value it has asks for nothing.
    void sameValueAsksNothing()
    {
        Fixture f;
        PrivacyLocationService& service = f.make();
        QVERIFY(service.isServiceEnabled());
        QSignalSpy requests(&AuthenticationWindowDispatch::shared(), &AuthenticationWindowDispatch::authorizationRequested);
        service.setIsServiceEnabled(true);
        QCOMPARE(requests.count(), 0);
        QCOMPARE(service.elementKey().value_or(QStringList()),
                 (QStringList{u"Privacy_Location"_qs, u"Privacy_LocationServices"_qs, u"Privacy_SystemServices"_qs}));
    }

    void switches_data()
    {
        QTest::addColumn<bool>("from");
        QTest::addColumn<bool>("deviceLocating");
        QTest::newRow("off, device locating off") << true << false;
        QTest::newRow("on, device locating on") << false << true;
        QTest::newRow("on, device locating off") << false << false;
    }

    // Without the warning: one authorization, the platform switches, and no sooner than 200 ms
    // later the new state shows, the System Services rows follow and observers are told once.
    void switches()
    {
        QFETCH(bool, from);
        QFETCH(bool, deviceLocating);
        Fixture f;
        QVERIFY(f.location().setEnabled(from));
        QVERIFY(f.machine.platform().deviceLocating().setEnabled(deviceLocating));
        PrivacyLocationService& service = f.make();
        QCOMPARE(service.isServiceEnabled(), from);
        StatePosts posts;
        QSignalSpy changed(&service, &PrivacyLocationService::isServiceEnabledChanged);

        f.allow();
        service.setIsServiceEnabled(!from);
        QCOMPARE(service.isServiceEnabled(), from);  // stored once the location service says so
        QTRY_COMPARE(f.location().locationServicesEnabled(), !from);
        const qint64 took = f.advanceUntil([&] { return service.isServiceEnabled() == !from; });
        QVERIFY(took >= PrivacyLocationService::kSwitchSettleDelay.count());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service.systemService()->disabled(), from);
        QTRY_COMPARE(posts.count(), 1);
        QCOMPARE(f.prompts().promptsBegun(), 1);
        QVERIFY(!AlertManager::shared().hasAlert());
    }

    // Switching off while the device-locating service is on: one authorization, then the warning.
    // Cancelling it leaves location services on; "TURNOFF" asks again and switches off without a
    // second warning. Each attempt queues its own warning.
    void deviceLocatingWarning()
    {
        Fixture f;
        QVERIFY(f.machine.platform().deviceLocating().setEnabled(true));
        PrivacyLocationService& service = f.make();
        AlertManager& alerts = AlertManager::shared();

        f.allow();
        service.setIsServiceEnabled(false);
        QTRY_VERIFY(alerts.hasAlert());
        QCOMPARE(f.prompts().promptsBegun(), 1);
        const AlertDescription& warning = *alerts.currentAlert();
        QCOMPARE(warning.title.value_or(QString()), u"QDL_WARNING_TITLE"_qs);
        QCOMPARE(warning.message.value_or(QString()), u"QDL_WARNING_MESSAGE"_qs);
        QCOMPARE(warning.primaryButtonTitle.value_or(QString()), u"TURNOFF"_qs);
        QVERIFY(!QUuid::fromString(warning.id).isNull());
        const QString firstId = warning.id;
        alerts.pressCancel();
        Fixture::settle();
        f.machine.advance(1s);
        Fixture::settle();
        QVERIFY(service.isServiceEnabled());
        QVERIFY(f.location().locationServicesEnabled());
        QCOMPARE(f.prompts().promptsBegun(), 1);

        f.allow();
        service.setIsServiceEnabled(false);
        QTRY_VERIFY(alerts.hasAlert());
        QVERIFY(alerts.currentAlert()->id != firstId);
        f.allow();
        alerts.pressPrimary();
        QTRY_VERIFY(!f.location().locationServicesEnabled());
        QCOMPARE(f.prompts().promptsBegun(), 3);
        QVERIFY(f.advanceUntil([&] { return !service.isServiceEnabled(); }) >= 0);
        Fixture::settle();
        QVERIFY(!alerts.hasAlert());
    }

    // The location service refuses the switch: after the wait the stored state stays, and
    // nobody is told of a change.
    void refusedSwitchShowsTheRealState()
    {
        Fixture f;
        PrivacyLocationService& service = f.make();
        StatePosts posts;
        QSignalSpy changed(&service, &PrivacyLocationService::isServiceEnabledChanged);
        LogCapture log;
        f.location().failNextWrite();
        f.allow();
        service.setIsServiceEnabled(false);
        QTRY_VERIFY(log.contains(u"The location service did not switch location services off"_qs));
        // After the wait the state is read back (and handed to the System Services rows).
        QSignalSpy refreshed(service.systemService(), &PrivacyLocationSystemService::refreshed);
        QVERIFY(f.advanceUntil([&] { return refreshed.count() > 0; }) >= 0);
        QVERIFY(service.isServiceEnabled());
        QVERIFY(!service.systemService()->disabled());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(posts.count(), 0);
    }

    void authorizationErrors_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::newRow("prompt cancelled") << true;
        QTest::newRow("no view to ask in") << false;
    }

    // An authorization error is logged once as "error: …" and changes nothing.
    void authorizationErrors()
    {
        QFETCH(bool, withHost);
        Fixture f;
        PrivacyLocationService& service = f.make();
        if (withHost)
            f.prompts().cancelNextPrompt();
        else
            f.host.unregisterHost();
        StatePosts posts;
        LogCapture log;
        service.setIsServiceEnabled(false);
        const auto errorLines = [&log] {
            const QStringList messages = log.messages();
            return std::count_if(messages.cbegin(), messages.cend(), [](const QString& m) { return m.startsWith(u"error: "_qs); });
        };
        QTRY_COMPARE(errorLines(), 1);
        f.machine.advance(1s);
        Fixture::settle();
        QVERIFY(service.isServiceEnabled());
        QVERIFY(f.location().locationServicesEnabled());
        QCOMPARE(posts.count(), 0);
        QVERIFY(!AlertManager::shared().hasAlert());
    }

    // The location menu's change: the switch is read again and shown, and the System Services
    // follow it; the list is left alone.
    void locationMenuChangeRereadsTheSwitch()
    {
        Fixture f;
        PrivacyLocationService& service = f.makeWithList();
        const QList<ApplicationItem*> rows = service.appList();
        QSignalSpy changed(&service, &PrivacyLocationService::isServiceEnabledChanged);
        QSignalSpy listChanged(&service, &PrivacyService::appListChanged);
        StatePosts posts;
        QVERIFY(f.location().setEnabled(false));
        Platform::distributedCenter().post(PrivacyLocationService::kLocationMenuChanged);
        QTRY_VERIFY(!service.isServiceEnabled());
        QCOMPARE(changed.count(), 1);
        Fixture::settle();
        QCOMPARE(service.appList(), rows);
        QCOMPARE(listChanged.count(), 0);
        QCOMPARE(posts.count(), 0);
        QVERIFY(service.systemService()->disabled());
    }

    // Registered once, however often the page appears; each call logs the token.
    void appStatusRegistersOnce()
    {
        Fixture f;
        PrivacyLocationService& service = f.make();
        LogCapture log;
        QVERIFY(!service.isAppStatusRegistered());
        for (int i = 0; i < 5; ++i)
            service.registerAppStatusNotification();
        QVERIFY(service.isAppStatusRegistered());
        const QStringList messages = log.messages();
        QCOMPARE(std::count_if(messages.cbegin(), messages.cend(),
                               [](const QString& m) { return m.startsWith(u"notifyToken: "_qs); }),
                 5);
        QVERIFY(log.contains(u"notifyToken: 0"_qs));
        Platform::systemCenter().post(LocationService::kAppStatusNotification);
        QTRY_COMPARE(log.count(LocationService::kAppStatusNotification), 1);
    }

    // Three posts 0.3 s apart: one update, 1.0 s after the third, merged into the shown rows.
    void appStatusCoalesces()
    {
        Fixture f;
        PrivacyLocationService& service = f.makeWithList();
        service.registerAppStatusNotification();
        ApplicationItem* meetly = f.row(u"Meetly"_qs);
        QVERIFY(meetly && meetly->enabled());
        const QList<ApplicationItem*> rows = service.appList();
        QVERIFY(f.location().setClientAuthorized(u"com.meetly.client"_qs, false));
        LogCapture log;  // each build logs Stillroom's recent use once
        for (int post = 1; post <= 3; ++post) {
            Platform::systemCenter().post(LocationService::kAppStatusNotification);
            QTRY_COMPARE(log.count(LocationService::kAppStatusNotification), post);
            f.machine.advance(post < 3 ? 300ms : 999ms);
        }
        Fixture::settle();
        QVERIFY(meetly->enabled());
        QCOMPARE(log.count(u"hasRecentlyUsedLocation"_qs), 0);
        f.machine.advance(1ms);
        QTRY_VERIFY(!meetly->enabled());
        Fixture::settle();
        QCOMPARE(log.count(u"hasRecentlyUsedLocation"_qs), 1);
        QCOMPARE(service.appList(), rows);
        QVERIFY(!f.clientAuthorized(u"com.meetly.client"_qs));  // stored, not written
    }

    void merge_data()
    {
        QTest::addColumn<int>("change");  // 0 states only, 1 one more, 2 one fewer, 3 two swapped
        QTest::addColumn<bool>("kept");
        QTest::newRow("same apps, new states") << 0 << true;
        QTest::newRow("one more app") << 1 << false;
        QTest::newRow("one app fewer") << 2 << false;
        QTest::newRow("two apps swapped") << 3 << false;
    }

    // The same apps in the same order keep their rows, which take the new states without
    // writing; any other list replaces them.
    void merge()
    {
        QFETCH(int, change);
        QFETCH(bool, kept);
        Fixture f;
        PrivacyLocationService& service = f.makeWithList();
        const QList<ApplicationItem*> rows = service.appList();
        QCOMPARE(rows.size(), 4);
        QList<LocationAppRow> rebuilt = values(rows);
        rebuilt[0].authorized = !rebuilt[0].authorized;
        rebuilt[1].recentlyAccessed = !rebuilt[1].recentlyAccessed;
        if (change == 1)
            {
            LocationAppRow added;
            added.path = u"/Apps/New.app"_qs;
            added.name = u"New"_qs;
            rebuilt.append(added);
        }
        if (change == 2)
            rebuilt.removeLast();
        if (change == 3)
            rebuilt.swapItemsAt(2, 3);
        const bool wasAuthorized = f.clientAuthorized(u"com.codelane.helper"_qs);
        service.mergeAppList(rebuilt);
        QCOMPARE(service.appList() == rows, kept);
        QCOMPARE(values(service.appList()).size(), rebuilt.size());
        for (qsizetype i = 0; i < rebuilt.size(); ++i) {
            QCOMPARE(service.appList().at(i)->path(), rebuilt.at(i).path);
            QCOMPARE(service.appList().at(i)->enabled(), rebuilt.at(i).authorized);
            QCOMPARE(service.appList().at(i)->recentlyAccessed(), rebuilt.at(i).recentlyAccessed);
        }
        Fixture::settle();
        QCOMPARE(f.clientAuthorized(u"com.codelane.helper"_qs), wasAuthorized);
    }

    // A consent change shows the rebuilt list as a whole.
    void consentChangeReplacesTheList()
    {
        Fixture f;
        PrivacyLocationService& service = f.makeWithList();
        QCOMPARE(f.names(), (QStringList{u"Codelane"_qs, u"Ledgerly"_qs, u"Meetly"_qs, u"Stillroom"_qs}));
        const QList<ApplicationItem*> rows = service.appList();
        Platform::systemCenter().post(PrivacyService::kKonsaAccessChanged);
        QTRY_VERIFY(!service.appList().isEmpty() && !service.appList().contains(rows.first()));
        QCOMPARE(f.names(), (QStringList{u"Codelane"_qs, u"Ledgerly"_qs, u"Meetly"_qs, u"Stillroom"_qs}));
        QVERIFY(service.appListIsReady());
        QVERIFY(!service.systemServicesImage().isEmpty());
    }

    // Of two builds under way, only the newer one is shown.
    void overtakenBuildIsDropped()
    {
        Fixture f;
        PrivacyLocationService& service = f.make();
        QSignalSpy listChanged(&service, &PrivacyService::appListChanged);
        int done = 0;
        {
            // The builds run on the shared pool: held, the first is in flight when the second starts.
            PoolGate gate;
            service.loadAppList([&] { ++done; });
            service.loadAppList([&] { ++done; });
        }
        QTRY_COMPARE(done, 2);
        QCOMPARE(listChanged.count(), 1);
        QCOMPARE(service.appList().size(), 4);
    }

    // The page's load is dropped when the page goes before it ends.
    void pageLoadEndsWithThePage()
    {
        Fixture f;
        PrivacyLocationService& service = f.make();
        auto page = std::make_unique<QObject>();
        {
            PoolGate gate;  // the load is still in flight when the page goes
            service.appear(page.get());
            page.reset();
        }
        Fixture::settle();
        QVERIFY(service.appList().isEmpty());
        QVERIFY(service.isAppStatusRegistered());
    }

    void appSwitches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<bool>("taken");
        QTest::newRow("by bundle identifier") << u"Stillroom"_qs << u"com.orvane.Fotalia"_qs << false << true;
        QTest::newRow("by path") << u"Ledgerly"_qs << u"com.ledgerly.finance"_qs << false << true;
        QTest::newRow("write fails") << u"Meetly"_qs << u"com.meetly.client"_qs << true << false;
        QTest::newRow("neither bundle identifier nor path") << u"Codelane"_qs << u"com.codelane.helper"_qs << false << false;
    }

    // A row's switch writes without authorization and tells observers once; a write the location
    // service does not take puts the switch back.
    void appSwitches()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(bool, failWrite);
        QFETCH(bool, taken);
        Fixture f;
        f.makeWithList();
        ApplicationItem* row = f.row(name);
        QVERIFY(row);
        const bool before = row->enabled();
        QCOMPARE(f.clientAuthorized(key), before);
        if (failWrite)
            f.location().failNextWrite();
        StatePosts posts;
        QSignalSpy requests(&AuthenticationWindowDispatch::shared(), &AuthenticationWindowDispatch::authorizationRequested);
        row->setEnabled(!before);
        QTRY_VERIFY(!row->processing());
        Fixture::settle();
        QCOMPARE(row->enabled(), taken ? !before : before);
        QCOMPARE(f.clientAuthorized(key), taken ? !before : before);
        QCOMPARE(posts.count(), taken ? 1 : 0);
        QCOMPARE(requests.count(), 0);
    }
};

QTEST_MAIN(TestPrivacyLocationService)
#include "tst_PrivacyLocationService.moc"
