// The System Services model over a simulated machine with its own system Library folder: the
// fixed rows, their switches and authorized writes, the recent-use marks, the menu-bar
// preference, Done, the Wi-Fi calling row and the significant-locations sheet.

#include "LogCapture.h"
#include "PostCounter.h"
#include "PostedCalls.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/Location/LocationFixedPaths.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Privacy/Location/PrivacyLocationSystemService.h"

#include "Platform/Defaults.h"
#include "Platform/LocationService.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Support/PendingLoads.h"

#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;
using Relative = LocationFixedPaths::Relative;
using Platform::LocationService;

namespace {

const QByteArray kAdminPassword = "correct horse";

// A machine whose system Library folder holds the bundles of every row but the ones left out,
// with an administrator and a window host that runs authorizations.
struct Fixture {
    TestMachine machine;
    QString library;
    QWindow window;
    AuthenticationWindowHost host{&window};

    explicit Fixture(const QStringList& leaveOut = {Relative::internalLocationMonitorBundle})
    {
        QString error;
        if (!machine.platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error))
            qFatal("%s", qPrintable(error));
        library = machine.platform().machine().systemLibraryDir();
        for (const Relative::Row& row : Relative::systemServiceRows()) {
            for (const QString& path : row.paths) {
                if (!leaveOut.contains(path))
                    bundle(path);
            }
        }
        bundle(Relative::searchSuggestionsLocationBundle, {{Platform::Bundle::kDisplayNameKey, u"Suggestions"_qs}});
        bundle(Relative::wifiCallingLocationBundle);
        host.registerHost();
    }

    QString at(const QString& relative) const { return library + u'/' + relative; }
    void bundle(const QString& relative, const QVariantMap& info = {})
    {
        QDir().mkpath(at(relative));
        Platform::PropertyList::writeFile(Platform::Bundle::infoPath(at(relative)), info);
    }
    // A client for the bundle: by its bundle path, or only by the key that names it.
    void client(const QString& relative, bool authorized, std::optional<qint64> stoppedSecondsAgo = std::nullopt,
                bool byKey = false)
    {
        Simulated::SimulatedLocationService::Client c;
        c.key = LocationService::kBundleClientKeyPrefix + at(relative);
        if (!byKey)
            c.bundlePath = at(relative);
        c.entityClass = LocationService::kEntityClassSystemService;
        c.authorized = authorized;
        if (stoppedSecondsAgo)
            c.stopped = Platform::clock().now().addSecs(-*stoppedSecondsAgo);
        QVERIFY(machine.platform().location().addClient(c));
    }
    int status(const QString& relative) const { return Platform::location().authorizationStatusForBundlePath(at(relative)); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
    void allow() { prompts().answerNextPrompt(u"admin"_qs, kAdminPassword); }

    std::unique_ptr<PrivacyLocationSystemService> load()
    {
        auto model = std::make_unique<PrivacyLocationSystemService>();
        if (!QTest::qWaitFor([&] { return model->didLoad(); }))
            qWarning("the rows were not looked up");
        return model;
    }
    // A refresh to its end: switches stored, half a second later the marks.
    bool refresh(PrivacyLocationSystemService& model)
    {
        QSignalSpy refreshed(&model, &PrivacyLocationSystemService::refreshed);
        model.refresh();
        machine.advance(PrivacyLocationSystemService::kRecentPassDelay);
        return refreshed.wait(10000) || refreshed.count() > 0;
    }
};

QStringList names(const PrivacyLocationSystemService& model)
{
    QStringList out;
    for (const SystemService* row : model.serviceList())
        out.append(row->name());
    return out;
}

SystemService* row(const PrivacyLocationSystemService& model, const QString& name)
{
    for (SystemService* row : model.serviceList()) {
        if (row->name() == name)
            return row;
    }
    return nullptr;
}

// The posts of the location menu's change notification.
struct PrefsPosts : PostCounter {
    PrefsPosts() : PostCounter(Platform::systemCenter(), PrivacyLocationSystemService::kLocationMenuPrefsChanged) {}
};

// Every post begun so far has reached the center's observers: the pool's tasks (where the sheet
// posts) have ended, and the deliveries they queued have run.
bool postsDelivered()
{
    QThreadPool::globalInstance()->waitForDone();
    return waitForPostedCalls();
}

const QStringList kNineRows{u"Alerts & Quick Actions Automations"_qs, u"Suggestions"_qs, u"Setting time zone"_qs,
                            u"System customization"_qs, u"Significant locations & routes"_qs, u"Locari Dovra"_qs,
                            u"Domvik"_qs, u"Networking and wireless"_qs, u"Dovra Analytics"_qs};

} // namespace

class TestPrivacyLocationSystemService : public QObject {
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QStringList>("leaveOut");
        QTest::addColumn<QVariantMap>("internalInfo");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("without the internal-install bundle")
            << QStringList{Relative::internalLocationMonitorBundle} << QVariantMap() << kNineRows;
        QStringList ten = kNineRows;
        ten.insert(2, u"Monitor"_qs);
        QTest::newRow("internal install") << QStringList() << QVariantMap{{u"BasivaBundleDisplayName"_qs, u"Monitor"_qs}} << ten;
        QStringList unnamed = kNineRows;
        unnamed.insert(2, QString());
        QTest::newRow("display name missing") << QStringList() << QVariantMap{{u"BasivaBundleDisplayName"_qs, 7}} << unnamed;
        QStringList fewer = kNineRows;
        fewer.removeAll(u"Setting time zone"_qs);
        QTest::newRow("rows keep their order without the missing ones")
            << QStringList{Relative::internalLocationMonitorBundle, Relative::timeZoneLocationBundle,
                           Relative::widgetsFramework}
            << QVariantMap() << fewer;
    }

    // The fixed rows in table order, those without an existing bundle left out.
    void rows()
    {
        QFETCH(QStringList, leaveOut);
        QFETCH(QVariantMap, internalInfo);
        QFETCH(QStringList, expected);
        Fixture f(leaveOut);
        if (!internalInfo.isEmpty())
            f.bundle(Relative::internalLocationMonitorBundle, internalInfo);
        auto model = f.load();
        QCOMPARE(names(*model), expected);
        QCOMPARE(model->serviceListModel()->count(), expected.size());

        // Only the significant-locations row has the details button, usable with its switch off.
        for (const SystemService* r : model->serviceList()) {
            QCOMPARE(r->hasDetailsButton(), r->name() == u"Significant locations & routes"_qs);
            QCOMPARE(r->detailsButtonAlwaysEnabled(), r->hasDetailsButton());
            QVERIFY(!r->enabled());
            const QStringList paths = r->bundlePaths();
            QCOMPARE(qHash(*r, 3), qHashRange(paths.begin(), paths.end(), 3));
        }
        SystemService* customization = row(*model, u"System customization"_qs);
        QCOMPARE(customization->bundlePaths(),
                 leaveOut.contains(Relative::widgetsFramework)
                     ? QStringList{f.at(Relative::countryTrackingLocationBundle)}
                     : (QStringList{f.at(Relative::widgetsFramework), f.at(Relative::countryTrackingLocationBundle)}));
        QVERIFY(customization->hasBundle(f.at(Relative::countryTrackingLocationBundle)));
        QVERIFY(!customization->hasBundle(f.at(Relative::countryTrackingLocationBundle) + u'/'));
    }

    void noSystemLibraryNoRows()
    {
        TestMachine machine;
        PrivacyLocationSystemService model;
        QTRY_VERIFY(model.didLoad());
        QVERIFY(model.serviceList().isEmpty());
        QVERIFY(!model.hasRecentlyAccessedService());
    }

    // A refresh reads the menu-bar preference and the switches (on when any bundle is
    // authorized), copies `disabled`, and marks rows only half a second after it began.
    void refreshReadsTheSwitches()
    {
        Fixture f;
        f.client(Relative::countryTrackingLocationBundle, true, 60, /*byKey*/ true);
        f.client(Relative::widgetsFramework, false);
        f.client(Relative::wirelessDiagnosticsFramework, true);
        f.client(Relative::timeZoneLocationBundle, false, 60);
        QVERIFY(Platform::defaults().setValue(PrivacyLocationSystemService::kLocationMenuDomain,
                                              PrivacyLocationSystemService::kShowSystemServices, qint64(1)));
        auto model = f.load();
        QSignalSpy refreshed(model.get(), &PrivacyLocationSystemService::refreshed);
        QSignalSpy marks(model.get(), &PrivacyLocationSystemService::hasRecentlyAccessedServiceChanged);
        model->refresh();
        SystemService* customization = row(*model, u"System customization"_qs);
        QTRY_VERIFY(customization->enabled());
        QVERIFY(row(*model, u"Networking and wireless"_qs)->enabled());
        QVERIFY(!row(*model, u"Setting time zone"_qs)->enabled());
        QVERIFY(model->locationME());
        f.machine.advance(499ms);  // the pass's timer was set when the refresh began
        QTest::qWait(50);  // time for a pass the clock must not have started yet to end
        QCOMPARE(refreshed.count(), 0);
        QVERIFY(!customization->recentlyAccessed());
        f.machine.advance(1ms);
        QTRY_COMPARE(refreshed.count(), 1);
        QVERIFY(customization->recentlyAccessed());
        QVERIFY(!row(*model, u"Setting time zone"_qs)->recentlyAccessed());  // its switch is off
        QVERIFY(model->hasRecentlyAccessedService());
        QVERIFY(marks.count() > 0);

        // Location services off: every row disabled and unmarked.
        model->setDisabled(true);
        QVERIFY(customization->disabled());
        f.machine.advance(PrivacyLocationSystemService::kRecentPassDelay);
        QTRY_COMPARE(refreshed.count(), 2);
        QVERIFY(!model->hasRecentlyAccessedService());
        QVERIFY(std::all_of(model->serviceList().begin(), model->serviceList().end(),
                            [](const SystemService* r) { return r->disabled() && !r->recentlyAccessed(); }));
    }

    void recentMarks_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<int>("naming");  // 0 bundle path, 1 key only, 2 bundle path of another type, 3 neither
        QTest::addColumn<bool>("marked");
        QTest::newRow("86,399 s ago") << qint64(86399) << true << 0 << true;
        QTest::newRow("86,400 s ago") << qint64(86400) << true << 0 << false;
        QTest::newRow("86,401 s ago") << qint64(86401) << true << 0 << false;
        QTest::newRow("a use after now") << qint64(-100) << true << 0 << true;
        QTest::newRow("switch off") << qint64(10) << false << 0 << false;
        QTest::newRow("known by its key") << qint64(10) << true << 1 << true;
        QTest::newRow("bundle path of another type") << qint64(10) << true << 2 << true;
        QTest::newRow("neither path nor key") << qint64(10) << true << 3 << false;
    }

    void recentMarks()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, authorized);
        QFETCH(int, naming);
        QFETCH(bool, marked);
        Fixture f;
        const QString zone = f.at(Relative::timeZoneLocationBundle);
        QVariantMap info{{u"EntityClass"_qs, 4},
                         {u"Authorized"_qs, authorized},
                         {LocationService::kTimeStoppedKey,
                          LocationService::referenceSeconds(Platform::clock().now().addSecs(-secondsAgo))}};
        if (naming == 0)
            info.insert(LocationService::kBundlePathKey, zone);
        if (naming == 2)
            info.insert(LocationService::kBundlePathKey, 42);
        // The switch reads the authorization of the path, whatever the client's naming.
        f.client(Relative::timeZoneLocationBundle, authorized, std::nullopt, /*byKey*/ true);
        QVariantMap state = Platform::PropertyList::readFile(f.machine.platform().machine().locationFile()).toMap();
        QVariantMap clients = state.value(u"Clients"_qs).toMap();
        // In place of the fixture's client: under its key as the file keeps it.
        clients.insert(naming == 3 ? u"com.orvane.zone"_qs
                                   : LocationService::kBundleClientKeyPrefix + f.machine.platform().machine().storedPath(zone),
                       info);
        state.insert(u"Clients"_qs, clients);
        QVERIFY(Platform::PropertyList::writeFile(f.machine.platform().machine().locationFile(), state));

        auto model = f.load();
        QVERIFY(f.refresh(*model));
        SystemService* timeZone = row(*model, u"Setting time zone"_qs);
        QCOMPARE(timeZone->recentlyAccessed(), marked);
        QCOMPARE(model->hasRecentlyAccessedService(), marked);
    }

    // A mark is recomputed on every pass: a row whose last use grew old loses it.
    void markGoesWhenTheUseGrowsOld()
    {
        Fixture f;
        f.client(Relative::timeZoneLocationBundle, true, 86000);
        auto model = f.load();
        QVERIFY(f.refresh(*model));
        QVERIFY(model->hasRecentlyAccessedService());
        f.machine.advance(1000s);
        QVERIFY(f.refresh(*model));
        QVERIFY(!model->hasRecentlyAccessedService());
    }

    // Switching a row after authorization writes every one of its bundles; a refused
    // authorization (or none possible) puts the switch back and writes nothing.
    void writes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("bundles");
        QTest::addColumn<int>("road");  // 0 authorized, 1 cancelled, 2 no host
        const QStringList customization{Relative::widgetsFramework, Relative::countryTrackingLocationBundle};
        const QStringList wireless{Relative::wirelessFramework, Relative::networkProxyFramework,
                                   Relative::wirelessDiagnosticsFramework};
        QTest::newRow("row 5 authorized") << u"System customization"_qs << customization << 0;
        QTest::newRow("row 9 authorized") << u"Networking and wireless"_qs << wireless << 0;
        QTest::newRow("row 9 cancelled") << u"Networking and wireless"_qs << wireless << 1;
        QTest::newRow("row 5 without a window") << u"System customization"_qs << customization << 2;
    }

    void writes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, bundles);
        QFETCH(int, road);
        Fixture f;
        f.client(bundles.last(), false, 10);
        auto model = f.load();
        QVERIFY(f.refresh(*model));
        SystemService* r = row(*model, name);
        QVERIFY(!r->enabled());
        if (road == 0)
            f.allow();
        if (road == 1)
            f.prompts().cancelNextPrompt();
        if (road == 2)
            f.host.unregisterHost();

        r->setEnabled(true);
        QTRY_VERIFY(!r->processing());
        const bool written = road == 0;
        QCOMPARE(r->enabled(), written);
        QCOMPARE(r->didChange(), written);
        for (const QString& bundle : bundles)
            QCOMPARE(f.status(bundle), written ? int(LocationService::kStatusAuthorized)
                                               : (bundle == bundles.last() ? int(LocationService::kStatusNotAuthorized)
                                                                           : int(LocationService::kStatusUnknownPath)));
        // A switch turned on with a recently used client is marked at once; turned off, unmarked.
        QCOMPARE(r->recentlyAccessed(), written);
        if (!written)
            return;
        f.allow();
        r->setEnabled(false);
        QTRY_VERIFY(!r->processing());
        QVERIFY(!r->enabled());
        QVERIFY(!r->recentlyAccessed());
        for (const QString& bundle : bundles)
            QCOMPARE(f.status(bundle), int(LocationService::kStatusNotAuthorized));
    }

    // A write the location service does not take: the row shows what it holds, and counts as
    // a change only when some write was taken.
    void writeNotTaken()
    {
        Fixture f;
        auto model = f.load();
        QVERIFY(f.refresh(*model));
        SystemService* zone = row(*model, u"Setting time zone"_qs);
        f.allow();
        f.machine.platform().location().failNextWrite();
        zone->setEnabled(true);
        QTRY_VERIFY(!zone->processing());
        QVERIFY(!zone->enabled());
        QVERIFY(!zone->didChange());

        SystemService* customization = row(*model, u"System customization"_qs);
        f.allow();
        f.machine.platform().location().failNextWrite();  // the widgets framework
        customization->setEnabled(true);
        QTRY_VERIFY(!customization->processing());
        QVERIFY(customization->enabled());  // the country bundle was authorized
        QVERIFY(customization->didChange());
        QCOMPARE(f.status(Relative::widgetsFramework), int(LocationService::kStatusUnknownPath));
    }

    // Done closes the sheet and tells the location menu once when a row changed, else never.
    void done()
    {
        Fixture f;
        auto model = f.load();
        PrefsPosts posts;
        model->setShowSystemServices(true);
        model->done();
        QVERIFY(!model->showSystemServices());
        QVERIFY(postsDelivered());
        QCOMPARE(posts.count(), 0);

        QVERIFY(f.refresh(*model));
        f.allow();
        SystemService* zone = row(*model, u"Setting time zone"_qs);
        zone->setEnabled(true);
        QTRY_VERIFY(zone->didChange());
        f.allow();
        row(*model, u"Domvik"_qs)->setEnabled(true);
        QTRY_VERIFY(row(*model, u"Domvik"_qs)->didChange());
        model->setShowSystemServices(true);
        model->done();
        QTRY_COMPARE(posts.count(), 1);
        QVERIFY(!model->showSystemServices());
        QVERIFY(std::none_of(model->serviceList().begin(), model->serviceList().end(),
                             [](const SystemService* r) { return r->didChange(); }));
        QVERIFY(postsDelivered());
        QCOMPARE(posts.count(), 1);
    }

    // The menu-bar preference is written after authorization and posted once; the same value
    // asks nothing; a refused authorization or write changes and posts nothing.
    void menuBarPreference()
    {
        Fixture f;
        auto model = f.load();
        QVERIFY(f.refresh(*model));
        PrefsPosts posts;
        auto& prompts = f.prompts();
        const auto stored = [] {
            return Platform::defaults().value(PrivacyLocationSystemService::kLocationMenuDomain,
                                              PrivacyLocationSystemService::kShowSystemServices);
        };

        const int before = prompts.promptsBegun();
        model->setLocationME(false);
        QVERIFY(waitForPostedCalls());  // a prompt would have begun by now
        QCOMPARE(prompts.promptsBegun(), before);

        prompts.cancelNextPrompt();
        model->setLocationME(true);
        QTRY_COMPARE(prompts.promptsBegun(), before + 1);
        // The prompt has been cancelled, and the answer it handed on has reached the model.
        QTRY_VERIFY(!prompts.isShowing(&f.window));
        QVERIFY(waitForPostedCalls());
        QVERIFY(!model->locationME());
        QVERIFY(!stored().isValid());

        QSignalSpy changed(model.get(), &PrivacyLocationSystemService::locationMEChanged);
        f.allow();
        model->setLocationME(true);
        QTRY_VERIFY(model->locationME());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(), QVariant(true));
        QTRY_COMPARE(posts.count(), 1);

        // Forced by a profile: refused, logged, nothing stored or posted.
        QVERIFY(f.machine.platform().defaults().force(PrivacyLocationSystemService::kLocationMenuDomain,
                                                      PrivacyLocationSystemService::kShowSystemServices, true));
        LogCapture log;
        f.allow();
        model->setLocationME(false);
        QTRY_VERIFY(log.contains(u"Could not write ShowSystemServices in com.orvane.locationmenu"_qs));
        QVERIFY(model->locationME());
        QVERIFY(postsDelivered());  // the write is over: a post it made has been delivered
        QCOMPARE(posts.count(), 1);
    }

    // The Wi-Fi calling row comes once, at the end, when the device calls over Wi-Fi; later
    // calls bring its switch to what the location service says.
    void wifiCalling()
    {
        Fixture f;
        auto model = f.load();
        const QString path = f.at(Relative::wifiCallingLocationBundle);
        model->addWifiCallingService(path, true);
        QTRY_VERIFY(PendingLoads::shared().settled());  // the row's look-up has ended
        QVERIFY(!model->wifiCallingService());

        QVERIFY(f.machine.platform().deviceFacts().setFact(u"SupportsPellumCalling"_qs, true));
        QDir(path).removeRecursively();
        model->addWifiCallingService(path, true);
        QTRY_VERIFY(PendingLoads::shared().settled());  // the row's look-up has ended
        QVERIFY(!model->wifiCallingService());  // no bundle: asked again next time

        f.bundle(Relative::wifiCallingLocationBundle);
        QSignalSpy listChanged(model.get(), &PrivacyLocationSystemService::serviceListChanged);
        model->addWifiCallingService(path, true);
        // The app list's builder calls from its own thread, while the row is being made.
        auto fromBuilder = QtConcurrent::run([&] { model->addWifiCallingService(path, false); });
        fromBuilder.waitForFinished();
        QTRY_VERIFY(model->wifiCallingService());
        QCOMPARE(names(*model).last(), u"Wi-Fi calling"_qs);
        QCOMPARE(names(*model).size(), 10);
        QCOMPARE(listChanged.count(), 1);
        // The builder's call reaches the GUI thread queued; the row may already stand by then.
        QTRY_VERIFY(!model->wifiCallingService()->enabled());
        model->addWifiCallingService(path, true);
        QVERIFY(model->wifiCallingService()->enabled());
        QCOMPARE(names(*model).size(), 10);
    }

    void significantLocations_data()
    {
        QTest::addColumn<int>("setup");  // 0 good form, 1 no Library, 2 no bundle, 3 no Main, 4 Main without a widget, 5 a plain widget
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("loadError");
        QTest::newRow("dialog form") << 0 << true << false;
        QTest::newRow("no system Library") << 1 << false << false;
        QTest::newRow("no settings bundle") << 2 << false << true;
        QTest::newRow("no interface file") << 3 << false << true;
        QTest::newRow("no top-level widget") << 4 << false << true;
        QTest::newRow("widget form put in a dialog") << 5 << true << false;
    }

    void significantLocations()
    {
        QFETCH(int, setup);
        QFETCH(bool, sheet);
        QFETCH(bool, loadError);
        Fixture f;
        const QString bundle = f.at(Relative::significantLocationsSettingsBundle);
        const QString form = LocationFixedPaths::interfaceFilePath(bundle, u"Main"_qs);
        f.bundle(Relative::significantLocationsSettingsBundle);
        QDir().mkpath(QFileInfo(form).path());
        QFile file(form);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (setup == 4)
            file.write("<ui version=\"4.0\"><class>Empty</class></ui>");
        else
            file.write(QByteArray("<ui version=\"4.0\"><widget class=\"") + (setup == 5 ? "QWidget" : "QDialog")
                       + "\" name=\"Form\"><layout class=\"QVBoxLayout\"><item><widget class=\"QLabel\" "
                         "name=\"label\"/></item></layout></widget></ui>");
        file.close();
        if (setup == 1)
            QDir(f.library).removeRecursively();
        if (setup == 2)
            QDir(bundle).removeRecursively();
        if (setup == 3)
            QFile::remove(form);
        auto model = f.load();

        QWidget* built = QCoro::waitFor(model->showSignificantLocations());
        QCOMPARE(bool(built), sheet);
        QCOMPARE(model->meridexLoadError(), loadError);
        QCOMPARE(bool(model->meridexViewController()), sheet);
        if (!built)
            return;
        QVERIFY(qobject_cast<QDialog*>(built));
        delete built;
        QVERIFY(!model->meridexViewController());
    }

    // The details action shows the sheet window-modal over the window, not resizable; closing it
    // lets the controller go.
    void detailsShowTheSheet()
    {
        Fixture f;
        f.bundle(Relative::significantLocationsSettingsBundle);
        const QString form = LocationFixedPaths::interfaceFilePath(f.at(Relative::significantLocationsSettingsBundle), u"Main"_qs);
        QDir().mkpath(QFileInfo(form).path());
        QFile file(form);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<ui version=\"4.0\"><widget class=\"QDialog\" name=\"Form\"/></ui>");
        file.close();
        auto model = f.load();
        f.window.create();
        SystemService* significant = row(*model, u"Significant locations & routes"_qs);
        significant->presentDetails(&f.window);
        QTRY_VERIFY(model->meridexViewController());
        auto* sheet = qobject_cast<QDialog*>(model->meridexViewController());
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->windowHandle()->transientParent(), &f.window);
        QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
        QVERIFY(!significant->hasDetailsView());
        sheet->reject();
        QTRY_VERIFY(!model->meridexViewController());
    }

    // The demo machine lays out what the table names: nine rows, the Wi-Fi calling row and the
    // significant-locations settings.
    void demoMachineMatchesTheTable()
    {
        qputenv("ZEMVAR_DEMO_PASSWORD", "demo password");
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        const LocationFixedPaths paths = LocationFixedPaths::current();
        PrivacyLocationSystemService model;
        QTRY_VERIFY(model.didLoad());
        QStringList expected = kNineRows;
        expected[1] = u"Suggestra Suggestions"_qs;
        QCOMPARE(names(model), expected);
        for (const QString& path : paths.neverListedPaths())
            QCOMPARE(QFileInfo(path).isDir(), path != paths.absolute(Relative::internalLocationMonitorBundle));
        QVERIFY(QFileInfo(paths.telephonyDaemonExecutable()).isExecutable());
        QVERIFY(QFileInfo(paths.settingsApplication()).isDir());
        model.addWifiCallingService(paths.wifiCallingBundle(), true);
        QTRY_COMPARE(names(model).size(), 10);
        QWidget* sheet = QCoro::waitFor(model.showSignificantLocations());
        QVERIFY(qobject_cast<QDialog*>(sheet));
        // Its list of places is named for a screen reader.
        const auto* places = sheet->findChild<QListWidget*>(u"places"_qs);
        QVERIFY(places);
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QListWidget*>(places))->text(QAccessible::Name), u"Places"_qs);
        delete sheet;
    }

    // The location service owns one System Services model.
    void ownedByTheLocationService()
    {
        Fixture f;
        PrivacyLocationService service;
        QVERIFY(service.systemService());
        QCOMPARE(service.systemService()->parent(), &service);
        QTRY_COMPARE(names(*service.systemService()), kNineRows);
    }
};

QTEST_MAIN(TestPrivacyLocationSystemService)
#include "tst_PrivacyLocationSystemService.moc"
