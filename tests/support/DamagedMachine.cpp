/*
 * Puts damaged files in the place of a machine's stores and checks that neither the command-line
 * tool nor the services in this process change them. A table describes the stores, and the data
 * function crosses it with the kinds of damage. Each row takes its own copy of the machine, spoils
 * one file, takes snapshots, runs the tool's verbs and then the service calls, comparing the
 * snapshots after both. The copies rely on the template having been seeded and filled in
 * initTestCase().
 */
#include "DamagedMachine.h"

#include "LogCapture.h"
#include "MachineCopies.h"
#include "MachineLayout.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/DeviceFacts.h"
#include "Platform/Defaults.h"
#include "Platform/DirectoryService.h"
#include "Platform/FeatureFlagService.h"
#include "Platform/KonsaService.h"
#include "Platform/LocationService.h"
#include "Platform/RevocableBookmarkService.h"
#include "Platform/SafeFile.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Platform/Simulated/SimulatedRevocableBookmarkService.h"
#include "Platform/Workspace.h"

#include <QTest>

#include <sqlite3.h>

#include <sys/stat.h>


using Damage = DamagedMachineTest::Damage;
using Store = DamagedMachineTest::Store;

namespace {

// Adds the declaration and root tag, so a body with balanced tags gives a well-formed list: what
// is wrong then lies in its shape or depth, not in its syntax.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// A SQLite database that is not the consent database.
QByteArray foreignDatabase(const QString& scratch)
{
    // A database left by an earlier call would make CREATE TABLE fail, so the scratch file goes
    // first.
    QFile::remove(scratch);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(scratch).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE other (x TEXT); INSERT INTO other VALUES ('y');", nullptr, nullptr, nullptr);
    // Closed before the file is read back, so that the bytes are those of a finished database.
    sqlite3_close(db);
    QFile file(scratch);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// An entry's position here is the number a test row carries, so the order must be the same at each
// call. An empty misShaped drops that row, and an empty query or write skips that check. Queries
// that return an empty QString can pass only through the log. A write returns true when it went
// through, which is why setUserPassword() is compared with 0.
QList<DamagedMachineTest::Store> DamagedMachineTest::allStores()
{
    return {
        {"users", u"users.plist"_qs, false, plist("<dict><key>users</key><string>sam</string></dict>"),
         {{u"user"_qs, u"add"_qs, u"zed"_qs, u"secret"_qs}, {u"user"_qs, u"passwd"_qs, u"sam"_qs, u"secret"_qs}, {u"user"_qs, u"list"_qs}},
         [] { Platform::directory().users(); return QString(); }, {}},
        {"bookmarks", u"bookmarks.plist"_qs, false, plist("<dict><key>com.orvane.Notiva</key><string>/x</string></dict>"),
         {{u"bookmark"_qs, u"add"_qs, u"com.a"_qs, u"/p"_qs}, {u"bookmark"_qs, u"list"_qs}, {u"bookmark"_qs, u"revoke"_qs, u"com.orvane.Notiva"_qs}},
         {}, [] { return Platform::bookmarks().revokeAllBookmarks(u"com.orvane.Notiva"_qs); }},
        {"location", u"location.plist"_qs, false, plist("<dict><key>Clients</key><string>v</string></dict>"),
         {{u"location"_qs, u"disable"_qs},
          {u"location"_qs, u"client"_qs, u"add"_qs, u"k"_qs, u"/p"_qs, u"1"_qs},
          {u"location"_qs, u"client"_qs, u"remove"_qs, u"com.meetly.client"_qs}},
         [] { Platform::location().clients(); return QString(); }, {}},
        {"feature flags", u"featureflags.plist"_qs, false, plist("<dict><key>SentivaPref</key><true/></dict>"),
         {{u"flag"_qs, u"set"_qs, u"SentivaPref"_qs, u"Vyndo"_qs, u"off"_qs}},
         [] { Platform::featureFlags().isEnabled(u"SentivaPref"_qs, u"Vyndo"_qs); return QString(); }, {}},
        {"managed domain", u"managed/com.orvane.test.plist"_qs, false, {},
         {{u"pref"_qs, u"force"_qs, u"com.orvane.test"_qs, u"Key"_qs, u"2"_qs}, {u"pref"_qs, u"unforce"_qs, u"com.orvane.test"_qs, u"Key"_qs}},
         [] { Platform::defaults().isForced(u"com.orvane.test"_qs, u"Key"_qs); return QString(); }, {}},
        {"defaults domain", u"defaults/com.orvane.test.plist"_qs, false, {}, {},
         [] { Platform::defaults().value(u"com.orvane.test"_qs, u"Key"_qs); return QString(); },
         [] { return Platform::defaults().setValue(u"com.orvane.test"_qs, u"Key"_qs, 5); }},
        {"device facts", u"device.plist"_qs, false, {}, {}, [] { Platform::deviceFacts().fact(u"RegionCode"_qs); return QString(); }, {}},
        // The password policy and hash cost decide whether and how a password is set: a policy
        // that cannot be read lets none through.
        {"accounts", u"accounts.plist"_qs, false, {},
         {{u"user"_qs, u"passwd"_qs, u"sam"_qs, u"secret"_qs},
          {u"user"_qs, u"add"_qs, u"zed"_qs, u"secret"_qs},
          {u"password-policy"_qs, u"min"_qs, u"8"_qs},
          {u"guest"_qs, u"on"_qs}},
         [] { Platform::administration().isGuestEnabled(); return QString(); },
         [] { return Platform::administration().setUserPassword(u"kim"_qs, QString(), u"ab"_qs) == 0; }},
        {"running apps", u"running.plist"_qs, true, plist("<array><string>com.orvane.Linewright</string></array>"),
         {{u"app"_qs, u"launch"_qs, u"com.orvane.Notiva"_qs}, {u"app"_qs, u"list"_qs}},
         [] { Platform::workspace().runningApplications(u"com.orvane.Linewright"_qs); return QString(); },
         [] { return Platform::workspace().openApplication(Platform::workspace().applicationPath(u"com.orvane.Notiva"_qs)); }},
        {"app information", Simulated::Machine::kApplicationsFolder + u"/Notiva.app/About.plist"_qs, false, {},
         {{u"app"_qs, u"list"_qs}},
         [] {
             Platform::workspace().bundleInfo(Platform::workspace().applicationPath(u"com.orvane.Notiva"_qs));
             return QString();
         },
         {}},
        {"consent database", u"konsa.db"_qs, false, {},
         {{u"konsa"_qs, u"list"_qs},
          {u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.a"_qs, u"full"_qs},
          {u"konsa"_qs, u"reset"_qs, u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs}},
         [] {
             // Error texts are gathered from the callback and returned as the report, so this
             // query can pass without a line in the log. The local is captured by reference, so
             // the callback has to run before recordsByService() returns.
             QString reported;
             Platform::konsa().recordsByService(u"kKonsaServiceCamera"_qs, [&](Platform::KonsaRecordPtr, std::optional<QString> error) {
                 reported += error.value_or(QString());
             });
             return reported;
         },
         [] { return Platform::konsa().setForBundle(u"kKonsaServiceCamera"_qs, u"com.a"_qs, true); }},
    };
}

QByteArray DamagedMachineTest::snapshot(const QString& path)
{
    return MachineCopies::snapshot(path);
}

QString DamagedMachineTest::freshMachine(const QString& name)
{
    return m_copies.copy(name);
}

int DamagedMachineTest::runDovractl(const QString& machine, const QStringList& args, QString* err)
{
    return MachineCopies::dovractl(machine, args, nullptr, err);
}

// Works in three steps: read the original bytes, clear the path, then put something else there.
// Cases that change bytes break out of the switch to the write at the end; cases that leave a
// folder, a pipe or a link return at once. A failed QVERIFY leaves only this function, so the
// caller has to ask whether the test has failed.
void DamagedMachineTest::spoil(const QString& file, const Store& store, Damage how, const QString& scratch,
                               const QString& outside)
{
    const bool database = store.file.endsWith(u".db"_qs);
    // Read before the removal, since the truncated, oversized and linked-out files are made from
    // the original content.
    QByteArray bytes;
    {
        QFile current(file);
        current.open(QIODevice::ReadOnly);
        bytes = current.readAll();
    }
    // The path must be free: mkpath, mkfifo and link all fail where a file already stands.
    QFile::remove(file);
    // SQLite's side files belong to the old database and could bring its content back; for the
    // other stores there is normally nothing to remove.
    for (const char* side : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
    switch (how) {
    case Damage::Truncated:
        bytes = bytes.left(bytes.size() / 2);
        break;
    case Damage::Garbage:
        bytes.clear();
        // A fixed pattern, the same in each run: 11, 48, 85 and so on. As 37 is odd, 256 steps go
        // through every byte value once, and 4096 bytes repeat that 16 times.
        for (int i = 0; i < 4096; ++i)
            bytes.append(char((i * 37 + 11) % 256));
        break;
    case Damage::Empty:
        bytes.clear();
        break;
    case Damage::WrongType:
        // Readable, but not what the store expects: a store with an array at its root gets a
        // dictionary, the others an array, and the database gets a valid one with a foreign table.
        bytes = database ? foreignDatabase(scratch) : plist(store.list ? "<dict/>" : "<array/>");
        break;
    case Damage::MisShaped:
        bytes = store.misShaped;
        break;
    case Damage::Folder:
        QVERIFY(QDir().mkpath(file));
        return;
    case Damage::DeepNesting:
        // Opening and closing tags match, so only the depth is unusual; the text comes to about
        // 1.5 MB.
        bytes = plist(QByteArray("<array>").repeated(100000) + QByteArray("</array>").repeated(100000));
        break;
    case Damage::NamedPipe:
        // Returns without reaching the write below, where opening the pipe would wait for a
        // reader.
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        return;
    case Damage::DeviceLink:
        QVERIFY(QFile::link(u"/dev/zero"_qs, file));
        return;
    // With a limit of 1000, a file of 400 bytes would get 601 spaces and end at 1001.
    case Damage::TooLarge:
        // Past what a store reads by one byte: the property list it was, padded with white space.
        bytes.append(QByteArray(Platform::SafeFile::kMaxStateFileBytes + 1 - bytes.size(), ' '));
        break;
    case Damage::LinkOut: {
        // The file as it was, moved out of the machine and linked to.
        QFile out(outside);
        // The content stays valid, so only the place of the file is wrong.
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        QVERIFY(QFile::link(outside, file));
        return;
    }
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void DamagedMachineTest::initTestCase()
{
    QString error;
    QVERIFY2(m_copies.seed(&error), qPrintable(error));
    // Opened on the template itself, so what is added here is in the copies made from it later.
    Simulated::SimulatedPlatform platform(m_copies.templatePath());
    QVERIFY(platform.bookmarks().addBookmark(u"com.orvane.Notiva"_qs, MachineLayout::home(u"sam"_qs, u"Notes.txt"_qs)));
    // The forced value and the plain one are kept in separate files, and both the managed and the
    // defaults store need theirs to exist.
    QVERIFY(platform.defaults().force(u"com.orvane.test"_qs, u"Key"_qs, 1));
    QVERIFY(platform.defaults().setValue(u"com.orvane.test"_qs, u"Key"_qs, 1));
    // A user without a password, whose password a pane's sheet may set.
    QVERIFY(platform.directory().addUserWithoutPassword(u"kim"_qs, u"Kim Ahlberg"_qs, false, &error));
}

void DamagedMachineTest::everyVerbLeavesTheFileAsItWas_data()
{
    QTest::addColumn<int>("store");
    QTest::addColumn<Damage>("damage");
    const QList<std::pair<const char*, Damage>> damages{
        {"truncated", Damage::Truncated}, {"garbage", Damage::Garbage},       {"empty", Damage::Empty},
        {"wrong type", Damage::WrongType}, {"mis-shaped", Damage::MisShaped}, {"folder", Damage::Folder},
        {"100,000 levels", Damage::DeepNesting}, {"named pipe", Damage::NamedPipe}, {"link to a device", Damage::DeviceLink},
        {"link out of the machine", Damage::LinkOut}, {"over the size limit", Damage::TooLarge}};
    const QList<Store> all = allStores();
    for (int s = 0; s < all.size(); ++s) {
        // Names are compared exactly with the table's, so a derived class has to spell them the
        // same way.
        if (!m_storeNames.contains(QLatin1String(all[s].name)))
            continue;
        for (const auto& [name, damage] : damages) {
            if (damage == Damage::MisShaped && all[s].misShaped.isEmpty())
                continue;
            // The database is read by SQLite, which takes any depth and any size.
            if ((damage == Damage::DeepNesting || damage == Damage::TooLarge) && all[s].file.endsWith(u".db"_qs))
                continue;
            // The row carries the store's index, not the Store, and the test looks it up again; a
            // row is named like "users, truncated".
            QTest::addRow("%s, %s", all[s].name, name) << s << damage;
        }
    }
}

void DamagedMachineTest::everyVerbLeavesTheFileAsItWas()
{
    QFETCH(int, store);
    QFETCH(Damage, damage);
    const Store target = allStores().at(store);
    // A copy of its own keeps one row's damage out of the next.
    const QString machine = m_copies.copyForThisRow();
    const QString file = machine + u'/' + target.file;
    // A sibling of the machine's folder: for /tmp/m it is /tmp/m-outside.
    const QString outside = machine + u"-outside"_qs;
    spoil(file, target, damage, machine + u"/scratch.db"_qs, outside);
    if (QTest::currentTestFailed())
        return;
    // Taken after the damage, so the spoiled state is what must be kept.
    const QByteArray before = snapshot(file);
    const QByteArray outsideBefore = snapshot(outside);

    // The verbs run one after another on the same damaged file, with no repair between them.
    for (const QStringList& verb : target.verbs) {
        QString err;
        QVERIFY2(runDovractl(machine, verb, &err) != 0, qPrintable(verb.join(u' ')));
        // Exactly one line break means a single message, with no further warnings around it.
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(file), qPrintable(err));
    }
    QCOMPARE(snapshot(file), before);
    QCOMPARE(snapshot(outside), outsideBefore);

    // The pane's services: a query says what failed and answers as for an empty store; a
    // write is refused.
    Simulated::SimulatedPlatform platform(machine);
    // The query and write go through the Platform functions, so this machine must be installed
    // before they run.
    platform.install();
    // In place before the query, whose failure may show up only as a log message.
    LogCapture log;
    QString reported;
    if (target.query)
        reported = target.query();
    if (target.write)
        QVERIFY(!target.write());
    // The returned text joins the log lines, so naming the file in either place is enough.
    const QStringList lines = log.messages() << reported;
    if (target.query)
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.contains(file); }),
                 qPrintable(lines.join(u'\n')));
    // Compared a second time, since the services have now had their turn at the file too.
    QCOMPARE(snapshot(file), before);
    QCOMPARE(snapshot(outside), outsideBefore);
}

