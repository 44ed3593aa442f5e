// The location app list's build over a machine with apps, system components and a location
// client list written as it stands: which clients become rows (and which are skipped or read
// with a value absent), the app that holds an executable, recent use, one row per app, order.

#include "TestMachine.h"

#include "Privacy/Location/LocationAppList.h"

#include "Platform/LocationService.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/Bundles.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Platform/Simulated/StateFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Relative = LocationFixedPaths::Relative;
using Platform::LocationService;

namespace {

// Fixed in UTC and passed to every build, with secondsAgo counting back from it, so cases that sit
// one second either side of the recent-use limit give the same result on any clock and in any time
// zone.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// A machine with two apps (Meetly, Codelane), the system components the list knows, a few
// folders outside any app, and the location clients a test writes.
struct Fixture {
    TestMachine machine;
    QString apps;
    QString library;
    QString root;

    Fixture()
    {
        auto& workspace = machine.platform().workspace();
        // The folder of all installed apps is taken from the path of the first one, so
        // "@APPS/Codelane.app" relies on the second app landing beside it.
        apps = QFileInfo(workspace.installApplication(u"com.meetly.client"_qs, u"Meetly"_qs)).path();
        workspace.installApplication(u"com.codelane.ide"_qs, u"Codelane"_qs);
        library = machine.platform().machine().systemLibraryDir();
        // The two system bundles and the daemon exist on disk, so the cases that name them are not
        // also cases of a missing bundle, which "gone, authorized" covers.
        for (const QString& relative : {Relative::timeZoneLocationBundle, Relative::wifiCallingLocationBundle})
            QDir().mkpath(library + u'/' + relative + u"/Contents"_qs);
        file(library + u'/' + Relative::telephonyDaemonExecutable);
        root = machine.path() + u"/files"_qs;
    }

    // Makes an empty file together with its parent folders, which also brings any bundle on the
    // way into being: "A.app/Contents/Bin/A" creates A.app. QFile closes the file when it goes out
    // of scope.
    static void file(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    // "@APPS", "@LIB" and "@ROOT" in texts stand for the folders.
    QVariant resolve(const QVariant& value) const
    {
        // Works by type and recurses through nested maps. Anything but text or a map passes
        // through untouched, so a number or a bool given in the wrong place reaches the state file
        // with its type intact. A list would pass through with its placeholders unreplaced.
        switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().replace(u"@APPS"_qs, apps).replace(u"@LIB"_qs, library).replace(u"@ROOT"_qs, root);
        case QMetaType::QVariantMap: {
            QVariantMap map;
            const QVariantMap in = value.toMap();
            // Keys are resolved as well as values, because the Wi-Fi calling client is recognised
            // by the path inside its key.
            for (auto it = in.cbegin(); it != in.cend(); ++it)
                map.insert(resolve(it.key()).toString(), resolve(it.value()));
            return map;
        }
        default:
            return value;
        }
    }
    // Writes the state file directly instead of adding clients through the simulated service, so a
    // test can store entries of the wrong shape, such as a plain string where a dictionary
    // belongs.
    void writeClients(const QVariantMap& clients)
    {
        const std::optional<QString> failure = Simulated::StateFile(machine.platform().machine().locationFile())
                                                   .write({{u"Enabled"_qs, true}, {u"Clients"_qs, resolve(clients)}});
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    }
    // Each call makes a new builder, so a second build in the same test sees only what is on disk
    // by then.
    LocationAppList build()
    {
        LocationAppListBuilder builder(LocationFixedPaths::current());
        return builder.build(kNow);
    }
};

// The two arguments are inserted after the copy, so they replace "Authorized" and "EntityClass" if
// info already holds them. By default the client is authorized and of the app class, and a case
// then differs only in what it states.
QVariantMap client(const QVariantMap& info, bool authorized = true, int entityClass = LocationService::kEntityClassApp)
{
    QVariantMap c = info;
    c.insert(u"Authorized"_qs, authorized);
    c.insert(u"EntityClass"_qs, qint64(entityClass));
    return c;
}

QStringList paths(const LocationAppList& list)
{
    QStringList out;
    for (const LocationAppRow& row : list.rows)
        out.append(row.path);
    return out;
}

// Gives the time on the location service's own scale, ready to store as a start or stop time. A
// negative argument lies ahead of kNow: -60 is one minute in the future.
double secondsAgo(qint64 seconds)
{
    return LocationService::referenceSeconds(kNow.addSecs(-seconds));
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table, so the names must stay paired. Each test makes its own Fixture, so no
// client list carries over between tests or rows.
class TestLocationAppList : public QObject {
    Q_OBJECT

private slots:
    void clients_data()
    {
        QTest::addColumn<QString>("key");
        // A QVariant rather than a map, so that "not a dictionary" can pass a bare string.
        QTest::addColumn<QVariant>("info");
        QTest::addColumn<QString>("appPath");  // empty: not listed
        // This column and the next are compared only for listed clients; where appPath is empty
        // the test returns before reading them.
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("whiteListed");

        const QString meetly = u"@APPS/Meetly.app"_qs;
        const QString codelane = u"@APPS/Codelane.app"_qs;
        QTest::newRow("by bundle path") << u"k"_qs << QVariant(client({{u"BundlePath"_qs, meetly}})) << meetly << false << false;
        QTest::newRow("by bundle identifier") << u"k"_qs << QVariant(client({{u"BundleId"_qs, u"com.meetly.client"_qs}}))
                                              << meetly << false << false;
        QTest::newRow("unknown bundle identifier alone") << u"k"_qs
                                                         << QVariant(client({{u"BundleId"_qs, u"com.nobody"_qs}}))
                                                         << QString() << false << false;
        QTest::newRow("executable inside an app")
            << u"k"_qs << QVariant(client({{u"Executable"_qs, u"@APPS/Codelane.app/Contents/Bin/Codelane"_qs}}))
            << codelane << false << false;
        QTest::newRow("executable outside any app") << u"k"_qs
                                                    << QVariant(client({{u"Executable"_qs, u"@ROOT/tools/locator"_qs}}))
                                                    << QString() << false << false;
        // The text would be a valid bundle path, so only its being no dictionary can keep it out.
        QTest::newRow("not a dictionary") << u"k"_qs << QVariant(u"@APPS/Meetly.app"_qs) << QString() << false << false;
        QTest::newRow("bundle path of another type") << u"k"_qs << QVariant(client({{u"BundlePath"_qs, 5}})) << QString()
                                                     << false << false;
        QTest::newRow("empty bundle path") << u"k"_qs << QVariant(client({{u"BundlePath"_qs, QString()}})) << QString()
                                           << false << false;
        // An executable of the wrong type counts as absent and does not spoil the entry: the
        // bundle path still finds the app.
        QTest::newRow("executable of another type, by path")
            << u"k"_qs << QVariant(client({{u"BundlePath"_qs, meetly}, {u"Executable"_qs, true}})) << meetly << false << false;
        // The app is installed and the client authorized, so the entity class alone keeps it off
        // the list.
        QTest::newRow("class 32, authorized")
            << u"k"_qs << QVariant(client({{u"BundlePath"_qs, meetly}}, true, LocationService::kEntityClassNeverListed))
            << QString() << false << false;
        QTest::newRow("system component")
            << u"k"_qs << QVariant(client({{u"BundlePath"_qs, u"@LIB/"_qs + Relative::timeZoneLocationBundle}})) << QString()
            << false << false;
        QTest::newRow("telephony daemon")
            << u"k"_qs << QVariant(client({{u"Executable"_qs, u"@LIB/"_qs + Relative::telephonyDaemonExecutable}}))
            << QString() << false << false;
        // The bundle path points to an app that does not exist, which for an ordinary authorized
        // client would give a row marked missing. No row therefore means the key was what
        // identified the client.
        QTest::newRow("Wi-Fi calling, by key")
            << LocationService::kBundleClientKeyPrefix + u"@LIB/"_qs + Relative::wifiCallingLocationBundle
            << QVariant(client({{u"BundlePath"_qs, u"@ROOT/Calling.app"_qs}})) << QString() << false << false;
        QTest::newRow("gone, refused") << u"k"_qs << QVariant(client({{u"BundlePath"_qs, u"@APPS/Gone.app"_qs}}, false))
                                       << QString() << false << false;
        // Authorization decides what happens to an app that is gone: refused, it is skipped;
        // authorized, it keeps a row marked missing.
        QTest::newRow("gone, authorized") << u"k"_qs << QVariant(client({{u"BundlePath"_qs, u"@APPS/Gone.app"_qs}}))
                                          << u"@APPS/Gone.app"_qs << true << false;
        QTest::newRow("whitelisted") << u"k"_qs << QVariant(client({{u"BundlePath"_qs, meetly}, {u"Whitelisted"_qs, 1}}))
                                     << meetly << false << true;
        // Only a number sets the flag here; the text "1" reads as absent, and the app is still
        // listed.
        QTest::newRow("whitelisted as text") << u"k"_qs
                                             << QVariant(client({{u"BundlePath"_qs, meetly}, {u"Whitelisted"_qs, u"1"_qs}}))
                                             << meetly << false << false;
    }

    // Each client alone: listed as its app, or skipped.
    void clients()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, info);
        QFETCH(QString, appPath);
        QFETCH(bool, missing);
        QFETCH(bool, whiteListed);
        Fixture f;
        // The locator exists for each case, so "executable outside any app" is skipped for lying
        // in no bundle, not for being absent.
        Fixture::file(f.root + u"/tools/locator"_qs);
        f.writeClients({{key, info}});
        const LocationAppList list = f.build();
        if (appPath.isEmpty()) {
            QVERIFY(list.rows.isEmpty());
            return;
        }
        QCOMPARE(list.rows.size(), 1);
        const LocationAppRow& row = list.rows.first();
        QCOMPARE(row.path, f.resolve(appPath).toString());
        // The expected name is the file name without its last suffix, "Meetly.app" giving
        // "Meetly". This also holds for Gone.app, which has no bundle to read a name from.
        QCOMPARE(row.name, QFileInfo(row.path).completeBaseName());
        QCOMPARE(row.missing, missing);
        QCOMPARE(row.whiteListed, whiteListed);
        QVERIFY(row.authorized);
    }

    // The Wi-Fi calling client goes to the System Services sheet; the settings application's
    // icon comes with any client list; without one, nothing.
    void wifiCallingAndSettingsApplication()
    {
        Fixture f;
        const QString key = LocationService::kBundleClientKeyPrefix + u"@LIB/"_qs + Relative::wifiCallingLocationBundle;
        // Refused on purpose: the false must come back in the pair below, which shows that the
        // client's authorization travels with its path.
        f.writeClients({{key, client({{u"BundlePath"_qs, u"@LIB/"_qs + Relative::wifiCallingLocationBundle}}, false)}});
        LocationAppList list = f.build();
        QVERIFY(list.rows.isEmpty());
        const QString wifi = f.library + u'/' + Relative::wifiCallingLocationBundle;
        QCOMPARE(list.wifiCallingClients, (QList<QPair<QString, bool>>{{wifi, false}}));
        QCOMPARE(list.settingsApplication.value_or(QString()), f.library + u'/' + Relative::settingsApplication);

        // Removing the file leaves no client list at all, which differs from an empty one: the
        // settings application is then absent too.
        QFile::remove(f.machine.platform().machine().locationFile());
        list = f.build();
        QVERIFY(list.rows.isEmpty() && list.wifiCallingClients.isEmpty());
        QVERIFY(!list.settingsApplication);
    }

    void recentUse_data()
    {
        QTest::addColumn<QVariantMap>("times");
        QTest::addColumn<bool>("recent");
        const QString stopped = LocationService::kTimeStoppedKey;
        const QString started = LocationService::kTimeStartedKey;
        // The limit lies at a day, 86,400 s: a stop one second inside it is recent, and one second
        // beyond it is not.
        QTest::newRow("stopped 86,399 s ago") << QVariantMap{{stopped, secondsAgo(86'399)}} << true;
        QTest::newRow("stopped 86,401 s ago") << QVariantMap{{stopped, secondsAgo(86'401)}} << false;
        // A usable stop time decides alone; the start time does not rescue a stop that is too old.
        QTest::newRow("stopped 86,401 s ago, started too")
            << QVariantMap{{stopped, secondsAgo(86'401)}, {started, secondsAgo(90'000)}} << false;
        QTest::newRow("stopped in a minute") << QVariantMap{{stopped, secondsAgo(-60)}} << true;
        QTest::newRow("stopped as a whole number") << QVariantMap{{stopped, qint64(secondsAgo(600))}} << true;
        // Without a stop time, the mere presence of a start time counts as recent use. Its value
        // does not matter: 999,999 s is more than eleven days, and the next case is not even a
        // number.
        QTest::newRow("start time only") << QVariantMap{{started, secondsAgo(999'999)}} << true;
        QTest::newRow("start time of any kind") << QVariantMap{{started, u"now"_qs}} << true;
        // A stop time stored as text counts as absent, so the start time decides.
        QTest::newRow("stop time as text, started") << QVariantMap{{stopped, u"600"_qs}, {started, 1.0}} << true;
        QTest::newRow("never") << QVariantMap() << false;
    }

    void recentUse()
    {
        QFETCH(QVariantMap, times);
        QFETCH(bool, recent);
        Fixture f;
        QVariantMap info = client({{u"BundlePath"_qs, u"@APPS/Meetly.app"_qs}});
        info.insert(times);
        f.writeClients({{u"k"_qs, info}});
        const LocationAppList list = f.build();
        QCOMPARE(list.rows.size(), 1);
        QCOMPARE(list.rows.first().recentlyAccessed, recent);
    }

    void containingAppPath_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");  // empty: none
        QTest::newRow("app's executable") << u"@ROOT/A.app/Contents/Bin/A"_qs << u"@ROOT/A.app"_qs;
        QTest::newRow("the bundle itself") << u"@ROOT/A.app"_qs << u"@ROOT/A.app"_qs;
        QTest::newRow("unclean path") << u"@ROOT//A.app/./Contents/Bin/../Bin/A"_qs << u"@ROOT/A.app"_qs;
        // Inside an app the outer app is the answer, not the plug-in that holds the executable;
        // the next case shows a bundle in a plug-in folder standing for itself when no app
        // encloses it.
        QTest::newRow("plug-in in an app") << u"@ROOT/B.app/Contents/PlugIns/P.dvplug/Contents/Bin/P"_qs << u"@ROOT/B.app"_qs;
        QTest::newRow("plug-in folder outside Contents")
            << u"@ROOT/Stuff/PlugIns/Q.bundle/Contents/Bin/Q"_qs << u"@ROOT/Stuff/PlugIns/Q.bundle"_qs;
        QTest::newRow("outside any bundle") << u"@ROOT/tools/bin/tool"_qs << QString();
        QTest::newRow(".app without Contents") << u"@ROOT/C.app/Tools/tool"_qs << u"@ROOT/C.app"_qs;
        // With nested apps and no Contents folder the innermost one is found: E.app, not D.app.
        QTest::newRow("the last .app counts") << u"@ROOT/D.app/Tools/E.app/tool"_qs << u"@ROOT/D.app/Tools/E.app"_qs;
        QTest::newRow(".app that does not exist") << u"@ROOT/Gone.app/tool"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void containingAppPath()
    {
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        Fixture f;
        // Gone.app is left out of these files, since a bundle that is not on disk must not be
        // found.
        for (const char* path : {"A.app/Contents/Bin/A", "B.app/Contents/PlugIns/P.dvplug/Contents/Bin/P",
                                 "Stuff/PlugIns/Q.bundle/Contents/Bin/Q", "tools/bin/tool", "C.app/Tools/tool",
                                 "D.app/Tools/E.app/tool"})
            Fixture::file(f.root + u'/' + QString::fromLatin1(path));
        LocationAppListBuilder builder(LocationFixedPaths::current());
        const std::optional<QString> found = builder.containingAppPath(f.resolve(executable).toString());
        // Checked apart from the text, because value_or would make an empty path look the same as
        // no result.
        QCOMPARE(found.has_value(), !expected.isEmpty());
        QCOMPARE(found.value_or(QString()), f.resolve(expected).toString());
    }

    // One row per app, the first client met for it winning; rows ordered as people read names.
    void oneRowPerAppSortedByName()
    {
        Fixture f;
        auto& workspace = f.machine.platform().workspace();
        for (const QString& name : {u"Zeta"_qs, u"alpha"_qs, u"Beta 10"_qs, u"Beta 9"_qs})
            workspace.installApplication(u"com.example."_qs + QString(name).remove(u' '), name);
        QVariantMap clients;
        for (const QString& name : {u"Zeta"_qs, u"alpha"_qs, u"Beta 10"_qs, u"Beta 9"_qs})
            clients.insert(name, client({{u"BundlePath"_qs, u"@APPS/"_qs + name + u".app"_qs}}));
        // Two clients of Codelane: the app and its executable; the key met first wins.
        clients.insert(u"a.codelane"_qs, client({{u"BundleId"_qs, u"com.codelane.ide"_qs}}, false));
        // QVariantMap keeps its keys sorted, so "a.codelane" comes before "b.codelane" whatever
        // the order of insertion.
        clients.insert(u"b.codelane"_qs, client({{u"Executable"_qs, u"@APPS/Codelane.app/Contents/Bin/Codelane"_qs}}, true));
        f.writeClients(clients);

        const LocationAppList list = f.build();
        QStringList names;
        for (const LocationAppRow& row : list.rows)
            names.append(row.name);
        // Plain character order would put "Zeta" before "alpha" and "Beta 10" before "Beta 9"; the
        // expected order ignores case and compares digits as numbers.
        QCOMPARE(names, (QStringList{u"alpha"_qs, u"Beta 9"_qs, u"Beta 10"_qs, u"Codelane"_qs, u"Zeta"_qs}));
        const LocationAppRow& codelane = list.rows.at(3);
        // The first client is refused and the second authorized, so a refused row shows that the
        // second neither replaced the first nor was merged into it.
        QVERIFY(!codelane.authorized);
        QCOMPARE(codelane.bundleIdentifier.value_or(QString()), u"com.codelane.ide"_qs);
        QCOMPARE(codelane.clientPath.value_or(QString()), f.apps + u"/Codelane.app"_qs);
        const QStringList rowPaths = paths(list);
        // A set drops duplicates, so the sizes agree only if no path occurs twice.
        QCOMPARE(rowPaths.size(), QSet<QString>(rowPaths.cbegin(), rowPaths.cend()).size());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it for its meta-object code to be built.
QTEST_MAIN(TestLocationAppList)
#include "tst_LocationAppList.moc"
