// The simulated location daemon and its neighbours: the master switch behind an authorization,
// authorization by bundle identifier, path and bundle, the status of a bundle path, last use,
// the state file that is never written over when it cannot be read, and the dovractl verbs.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/DeviceFacts.h"
#include "Platform/DeviceLocatingService.h"
#include "Platform/LocationService.h"
#include "Platform/PropertyList.h"
#include "Platform/TelephonyCapabilities.h"
#include "Platform/Workspace.h"
#include "Platform/Simulated/SimulatedAuthorization.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Platform::LocationService;
using Simulated::SimulatedLocationService;

namespace {

// Reads the client afresh from the service on each call, so a test sees the state after its last
// change. An unreadable state and an unknown key both give an empty map, which is why a removed
// client can be checked with isEmpty().
QVariantMap info(const QString& key)
{
    return Platform::location().clients().value_or(QVariantMap()).value(key).toMap();
}

// A file that cannot be opened reads as empty, so a before and after comparison also works where
// no state file exists yet.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the posts of one name on a center.
struct PostCounter {
    // Handed to the center as the observer's context. Being a QObject, it also makes the struct
    // impossible to copy, which keeps the this captured below pointing at the live counter.
    QObject context;
    int count = 0;
    PostCounter(Platform::NotificationCenter& center, const QString& name)
    {
        center.addObserver(name, &context, [this](const QString&, const QVariantMap&) { ++count; });
    }
};

} // namespace

// Each test builds its own TestMachine before it touches a service. The Platform accessors then
// answer from that machine, while machine.platform() reaches the same simulated services with
// their extra controls, such as failNextWrite(). State therefore never carries over from one test
// to the next.
class TestSimulatedLocationService : public QObject {
    Q_OBJECT

private slots:
    // The master switch is refused without an administrator's authorization.
    void masterSwitchNeedsAnAuthorization()
    {
        TestMachine machine;
        auto& location = Platform::location();
        QVERIFY(location.locationServicesEnabled());  // no state yet: on
        // Two refusals with different causes: no authorization at all, then one that exists but
        // was made without any right. A non-null pointer alone must not open the switch.
        QVERIFY(!location.setLocationServicesEnabled(false, nullptr));
        QVERIFY(!location.setLocationServicesEnabled(false, std::make_shared<Simulated::SimulatedAuthorization>()));
        QVERIFY(location.locationServicesEnabled());
        // Made with the right system.preferences, in contrast to the default-constructed
        // authorization refused above.
        auto granted = std::make_shared<Simulated::SimulatedAuthorization>(u"ada"_qs, QStringList{u"system.preferences"_qs});
        QVERIFY(location.setLocationServicesEnabled(false, granted));
        QVERIFY(!location.locationServicesEnabled());
        // The same authorization has just been accepted, so the false that follows can only come
        // from the failed write. The switch must still read off, the last value that was stored.
        machine.platform().location().failNextWrite();
        QVERIFY(!location.setLocationServicesEnabled(true, granted));
        QVERIFY(!location.locationServicesEnabled());
    }

    // Setters find their clients by identifier, by bundle path or by the key that names the path;
    // a bundle the daemon has not met becomes a client. The status follows.
    void authorizationSetters()
    {
        TestMachine machine;
        auto& simulated = machine.platform().location();
        SimulatedLocationService::Client app;
        app.key = u"com.a.app"_qs;
        app.bundleIdentifier = u"com.a.app"_qs;
        app.bundlePath = u"/Apps/A.app"_qs;
        QVERIFY(simulated.addClient(app));
        // This client has an empty bundle path; its path stands only in the key, behind the
        // prefix. It starts unauthorized with entity class 4, so the setters below have to find it
        // through the key.
        QVERIFY(simulated.addClient(LocationService::kBundleClientKeyPrefix + u"/Lib/Zone.bundle"_qs, QString(), 4, false));
        auto& location = Platform::location();

        // Authorizes by identifier, then revokes by path. Both results are read back under the
        // same key, which shows that the two setters reach one client and do not create a second.
        QVERIFY(location.setAuthorizationForBundleIdentifier(true, u"com.a.app"_qs));
        QVERIFY(location.isAuthorized(info(u"com.a.app"_qs)));
        QVERIFY(location.setAuthorizationForBundlePath(false, u"/Apps/A.app"_qs));
        QVERIFY(!location.isAuthorized(info(u"com.a.app"_qs)));
        // With no path or a null identifier there is nothing to name a client by, so the setter
        // fails and adds none.
        QVERIFY(!location.setAuthorizationForBundlePath(true, std::nullopt));
        QVERIFY(!location.setAuthorizationForBundleIdentifier(true, QString()));

        // The status tells three cases apart: a known client that is refused, a known client that
        // is authorized, and a path that belongs to no client. Zone.bundle goes from the first to
        // the second; Other.bundle starts in the third.
        QCOMPARE(location.authorizationStatusForBundlePath(u"/Lib/Zone.bundle"_qs), int(LocationService::kStatusNotAuthorized));
        QVERIFY(location.setAuthorizationForBundle(true, {u"/Lib/Zone.bundle"_qs, {}}));
        QCOMPARE(location.authorizationStatusForBundlePath(u"/Lib/Zone.bundle"_qs), int(LocationService::kStatusAuthorized));
        QCOMPARE(location.authorizationStatusForBundlePath(u"/Lib/Other.bundle"_qs),
                 int(LocationService::kStatusUnknownPath));
        // The daemon has no client for this path, so the call creates one. Its key is the prefix
        // followed by the path, its identifier comes from the info dictionary passed with the
        // bundle, and its class is that of a system service.
        QVERIFY(location.setAuthorizationForBundle(true, {u"/Lib/Other.bundle"_qs, {{Platform::Bundle::kIdentifierKey, u"com.o"_qs}}}));
        const QVariantMap other = info(LocationService::kBundleClientKeyPrefix + u"/Lib/Other.bundle"_qs);
        QCOMPARE(other.value(LocationService::kBundleIdKey), QVariant(u"com.o"_qs));
        QCOMPARE(location.primaryEntityClass(other), int(LocationService::kEntityClassSystemService));
        QCOMPARE(location.authorizationStatusForBundlePath(u"/Lib/Other.bundle"_qs), int(LocationService::kStatusAuthorized));

        // A change the daemon does not take leaves the state as it was.
        simulated.failNextWrite();
        QVERIFY(!location.setAuthorizationForBundle(false, {u"/Lib/Other.bundle"_qs, {}}));
        QCOMPARE(location.authorizationStatusForBundlePath(u"/Lib/Other.bundle"_qs), int(LocationService::kStatusAuthorized));
        // Control characters never make an identifier or a path.
        QVERIFY(!location.setAuthorizationForBundleIdentifier(true, u"com.a\napp"_qs));
        QVERIFY(!location.setAuthorizationForBundle(true, {u"/Lib/\tTab.bundle"_qs, {}}));
        // Only the key differs from the client accepted at the start of the test; identifier and
        // path are unchanged.
        app.key = u"bad\u0001key"_qs;
        QVERIFY(!simulated.addClient(app));
    }

    // Times are offsets in seconds from now, so -100.0 means 100 seconds ago. An invalid QVariant
    // means that the client has no such key.
    void lastUse_data()
    {
        QTest::addColumn<QVariant>("stopped");
        QTest::addColumn<QVariant>("started");
        QTest::addColumn<qint64>("secondsAgo");  // -1: none
        QTest::newRow("stopped") << QVariant(-100.0) << QVariant() << qint64(100);
        // The start is later than the stop here, yet the stop time decides: the answer is 100
        // seconds ago, not 0.
        QTest::newRow("stopped wins over started") << QVariant(-100.0) << QVariant(0.0) << qint64(100);
        // A client that started and has no stop time counts as in use at this moment, so the
        // answer is now and not 5000 seconds ago.
        QTest::newRow("still receiving") << QVariant() << QVariant(-5000.0) << qint64(0);
        QTest::newRow("never") << QVariant() << QVariant() << qint64(-1);
        QTest::newRow("stop time of another type") << QVariant(u"yesterday"_qs) << QVariant() << qint64(-1);
    }

    void lastUse()
    {
        QFETCH(QVariant, stopped);
        QFETCH(QVariant, started);
        QFETCH(qint64, secondsAgo);
        TestMachine machine;
        // One reading of the machine's clock serves both as the base of the stored times and as
        // the end of the comparison, so the expected seconds can be compared exactly.
        const QDateTime now = Platform::clock().now();
        const double nowSeconds = LocationService::referenceSeconds(now);
        QVariantMap client;
        // A double is turned from an offset into an absolute time: -100.0 is stored as nowSeconds
        // - 100. A value of another type is stored as it stands, so that lastUseDate() meets a
        // stop time it cannot use.
        if (stopped.isValid())
            client.insert(LocationService::kTimeStoppedKey,
                          stopped.typeId() == QMetaType::Double ? QVariant(nowSeconds + stopped.toDouble()) : stopped);
        if (started.isValid())
            client.insert(LocationService::kTimeStartedKey, nowSeconds + started.toDouble());
        const std::optional<QDateTime> lastUse = Platform::location().lastUseDate(client);
        QCOMPARE(lastUse.has_value(), secondsAgo >= 0);
        if (lastUse)
            QCOMPARE(lastUse->secsTo(now), secondsAgo);
    }

    // A state file that cannot be read is reported, answers nothing, and is never written over.
    void unreadableStateIsKept()
    {
        TestMachine machine;
        auto& simulated = machine.platform().location();
        // Adding a client makes the daemon write its state file, which the permission check and
        // the damage below both need.
        QVERIFY(simulated.addClient(u"a"_qs, u"/A.app"_qs, 1, true));
        const QString file = machine.platform().machine().locationFile();
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        {
            // The inner block closes the file, so the cut-off property list is on disk before the
            // bytes are read back for comparison.
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("<plist><dict><key>Clients</key>");
        }
        const QByteArray before = fileBytes(file);
        // Capturing has to begin before the first read of the broken file, or the message looked
        // for at the end could be missed.
        LogCapture log;
        QVERIFY(!simulated.clients());
        // A damaged file reads as off, whereas a machine with no state yet reads as on.
        QVERIFY(!simulated.locationServicesEnabled());
        // Three ways of writing are tried: the switch, a new client and an authorization. Each
        // would have to replace the whole damaged file, so each must fail before it writes.
        QVERIFY(!simulated.setEnabled(true));
        QVERIFY(!simulated.addClient(u"b"_qs, u"/B.app"_qs, 1, true));
        QVERIFY(!Platform::location().setAuthorizationForBundlePath(true, u"/A.app"_qs));
        QCOMPARE(fileBytes(file), before);
        const QStringList messages = log.messages();
        QVERIFY(std::any_of(messages.begin(), messages.end(),
                            [&](const QString& m) { return m.startsWith(u"cannot read "_qs + file); }));
    }

    void preferenceAndNeighbours()
    {
        TestMachine machine;
        auto& administration = Platform::administration();
        const QString domain = u"com.orvane.locationmenu"_qs;
        QVERIFY(administration.writeMachineWideBooleanPreference(true, u"ShowSystemServices"_qs, domain));
        QCOMPARE(Platform::defaults().value(domain, u"ShowSystemServices"_qs), QVariant(true));
        // A forced value wins over the machine-wide one, so from here on a write to this key is
        // refused.
        QVERIFY(machine.platform().defaults().force(domain, u"ShowSystemServices"_qs, false));
        QVERIFY(!administration.writeMachineWideBooleanPreference(true, u"ShowSystemServices"_qs, domain));
        // The next write uses another key, one that is not forced, so its failure comes from the
        // write alone.
        machine.platform().defaults().failNextWrite();
        QVERIFY(!administration.writeMachineWideBooleanPreference(true, u"Other"_qs, domain));

        // The directory is reported only once it exists on the machine; before mkpath() the answer
        // is empty.
        QVERIFY(!Platform::workspace().systemLibraryDirectory());
        QVERIFY(QDir().mkpath(machine.platform().machine().systemLibraryDir()));
        QCOMPARE(Platform::workspace().systemLibraryDirectory(), machine.platform().machine().systemLibraryDir());

        QVERIFY(!Platform::deviceLocating().isEnabled());
        QVERIFY(!Platform::telephony().supportsPellumCalling());
        // The verbs act on the same machine that the Platform accessors read, so their changes
        // show at once without new service objects.
        QCOMPARE(machine.dovractl({u"devicelocating"_qs, u"on"_qs}), 0);
        QCOMPARE(machine.dovractl({u"device"_qs, u"set"_qs, u"SupportsPellumCalling"_qs, u"on"_qs}), 0);
        QVERIFY(Platform::deviceLocating().isEnabled());
        QVERIFY(Platform::telephony().supportsPellumCalling());
        QCOMPARE(machine.dovractl({u"device"_qs, u"set"_qs, u"RegionCode"_qs, u"KH"_qs}), 0);
        QCOMPARE(Platform::deviceFacts().regionCode(), u"KH"_qs);
    }

    // Each verb changes the state and posts what the location menu and the pane listen to.
    void verbsPost()
    {
        TestMachine machine;
        auto& system = machine.platform().systemCenter();
        PostCounter prefs(system, u"com.orvane.locationmenu.prefschanged"_qs);
        PostCounter appStatus(system, LocationService::kAppStatusNotification);
        PostCounter menu(machine.platform().distributedCenter(), u"com.orvane.locationmenu.menuchanged"_qs);
        // The verbs' posts reach the centers through journals, so both are polled before waiting.
        // The counters are never reset: prefsCount is the running total since the start of the
        // test, which is why it rises from 1 to 5.
        const auto settle = [&](int prefsCount) {
            system.pollJournal();
            machine.platform().distributedCenter().pollJournal();
            QTRY_COMPARE(prefs.count, prefsCount);
        };

        QCOMPARE(machine.dovractl({u"location"_qs, u"disable"_qs}), 0);
        settle(1);
        // This post travels on the distributed center, and settle() waits only for the system
        // center's counter, so it needs a wait of its own.
        QTRY_COMPARE(menu.count, 1);
        QVERIFY(!Platform::location().locationServicesEnabled());

        // The dash stands for no bundle path; the identifier and the executable name the client
        // instead. The 4 is its entity class, and 60 is the age of its stop time in seconds.
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"add"_qs, u"k"_qs, u"-"_qs, u"4"_qs, u"--bundle-id"_qs,
                                   u"com.k"_qs, u"--executable"_qs, u"/bin/k"_qs, u"--whitelisted"_qs, u"--stopped"_qs,
                                   u"60"_qs}),
                 0);
        settle(2);
        // One post after two verbs: adding a client changes an app's status, while turning the
        // master switch off did not post this name.
        QCOMPARE(appStatus.count, 1);
        const QVariantMap k = info(u"k"_qs);
        QVERIFY(!k.contains(LocationService::kBundlePathKey));
        QCOMPARE(k.value(LocationService::kExecutableKey), QVariant(u"/bin/k"_qs));
        QVERIFY(!Platform::location().isAuthorized(k));
        // Measured against the real time, so a range is accepted: 59 allows for the fraction of a
        // second lost in rounding, and anything below 120 for a slow run.
        const qint64 ago = Platform::location().lastUseDate(k)->secsTo(QDateTime::currentDateTimeUtc());
        QVERIFY2(ago >= 59 && ago < 120, qPrintable(QString::number(ago)));

        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"authorize"_qs, u"k"_qs, u"on"_qs}), 0);
        settle(3);
        QCOMPARE(appStatus.count, 2);
        QVERIFY(Platform::location().isAuthorized(info(u"k"_qs)));

        QString out;
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"list"_qs}, &out), 0);
        // Only the start of the row is compared, up to the tab after the whitelisted column. The
        // dash is the missing bundle path.
        QVERIFY2(out.startsWith(u"k\t-\t4\tauthorized\tcom.k\t/bin/k\twhitelisted\t"_qs), qPrintable(out));

        QCOMPARE(machine.dovractl({u"location"_qs, u"menubar"_qs, u"on"_qs}), 0);
        settle(4);
        QCOMPARE(machine.dovractl({u"location"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"enabled\toff\nmenubar\ton\nclients\t1\n"_qs);

        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"remove"_qs, u"k"_qs}), 0);
        settle(5);
        // Up by one since the authorize verb, and that one belongs to the removal; the menubar
        // verb in between posted only the preference change.
        QCOMPARE(appStatus.count, 3);
        QVERIFY(info(u"k"_qs).isEmpty());
    }

    void verbsRefuse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // A valid command that stops just before CLASS. Each row that uses it adds a class first
        // and then, where needed, the options, so that a single argument is at fault.
        const QStringList add{u"location"_qs, u"client"_qs, u"add"_qs, u"k"_qs, u"/K.app"_qs};
        QTest::newRow("unknown client") << QStringList{u"location"_qs, u"client"_qs, u"authorize"_qs, u"nobody"_qs, u"on"_qs}
                                        << u"no location client nobody"_qs;
        QTest::newRow("negative class") << add + QStringList{u"-1"_qs} << u"CLASS must be a whole number from 0 to"_qs;
        QTest::newRow("class not a number") << add + QStringList{u"app"_qs} << u"CLASS must be a whole number from 0 to"_qs;
        QTest::newRow("negative age") << add + QStringList{u"1"_qs, u"--stopped"_qs, u"-5"_qs}
                                      << u"SECONDS_AGO must be a whole number from 0 to"_qs;
        // Either option would be accepted alone with this age; only the pair is refused.
        QTest::newRow("stopped and started") << add + QStringList{u"1"_qs, u"--stopped"_qs, u"5"_qs, u"--started"_qs}
                                             << u"exclude each other"_qs;
        // With a dash for the path and no option, the client would have neither path, identifier
        // nor executable.
        QTest::newRow("nothing to name the client") << QStringList{u"location"_qs, u"client"_qs, u"add"_qs, u"k"_qs, u"-"_qs, u"1"_qs}
                                                    << u"needs --bundle-id or --executable"_qs;
        QTest::newRow("control character") << QStringList{u"location"_qs, u"client"_qs, u"add"_qs, u"k\u0007"_qs, u"/K.app"_qs, u"1"_qs}
                                           << u"holds a control character"_qs;
        QTest::newRow("unknown option") << add + QStringList{u"1"_qs, u"--loud"_qs} << u"unknown option"_qs;
        QTest::newRow("menubar maybe") << QStringList{u"location"_qs, u"menubar"_qs, u"maybe"_qs} << u"expected on or off"_qs;
        QTest::newRow("device set without value") << QStringList{u"device"_qs, u"set"_qs, u"RegionCode"_qs}
                                                  << u"usage: dovractl"_qs;
        QTest::newRow("devicelocating maybe") << QStringList{u"devicelocating"_qs, u"maybe"_qs} << u"expected on or off"_qs;
    }

    void verbsRefuse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        TestMachine machine;
        const QByteArray before = fileBytes(machine.platform().machine().locationFile());
        QString err;
        QCOMPARE(machine.dovractl(args, nullptr, &err), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        // Exactly one line of error output, for the usage message as well as for the detailed
        // reasons.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QCOMPARE(fileBytes(machine.platform().machine().locationFile()), before);
    }

    void menubarRefusedWhenForced()
    {
        TestMachine machine;
        // The menubar verb sets this same preference, so a forced value makes the verb fail with a
        // reason instead of reporting a change that would have no effect.
        QVERIFY(machine.platform().defaults().force(u"com.orvane.locationmenu"_qs, u"ShowSystemServices"_qs, false));
        QString err;
        QCOMPARE(machine.dovractl({u"location"_qs, u"menubar"_qs, u"on"_qs}, nullptr, &err), 1);
        QVERIFY2(err.contains(u"forced by a configuration profile"_qs), qPrintable(err));
    }
};

// Supplies main() with an application object, whose event loop the waits in verbsPost() rely on.
// The moc output is included after it because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestSimulatedLocationService)
#include "tst_SimulatedLocationService.moc"
