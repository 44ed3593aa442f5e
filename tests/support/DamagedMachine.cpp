#include "DamagedMachine.h"

#include "LogCapture.h"

#include "Platform/DeviceFacts.h"
#include "Platform/Defaults.h"
#include "Platform/DirectoryService.h"
#include "Platform/FeatureFlagService.h"
#include "Platform/KonsaService.h"
#include "Platform/LocationService.h"
#include "Platform/RevocableBookmarkService.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Platform/Simulated/SimulatedRevocableBookmarkService.h"
#include "Platform/Workspace.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>


using Damage = DamagedMachineTest::Damage;
using Store = DamagedMachineTest::Store;

namespace {

QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// A SQLite database that is not the consent database.
QByteArray foreignDatabase(const QString& scratch)
{
    QFile::remove(scratch);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(scratch).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE other (x TEXT); INSERT INTO other VALUES ('y');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile file(scratch);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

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
        {"running apps", u"running.plist"_qs, true, plist("<array><string>com.orvane.Linewright</string></array>"),
         {{u"app"_qs, u"launch"_qs, u"com.orvane.Notiva"_qs}, {u"app"_qs, u"list"_qs}},
         [] { Platform::workspace().runningApplications(u"com.orvane.Linewright"_qs); return QString(); },
         [] { return Platform::workspace().openApplication(Platform::workspace().applicationPath(u"com.orvane.Notiva"_qs)); }},
        {"app information", u"Applications/Notiva.app/About.plist"_qs, false, {},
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
    const QFileInfo info(path);
    if (info.isDir())
        return "folder:" + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',').toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString DamagedMachineTest::freshMachine(const QString& name)
{
    const QString path = m_dir.filePath(name);
    QProcess copy;
    copy.start(u"cp"_qs, {u"-a"_qs, m_template, path});
    copy.waitForFinished();
    return path;
}

int DamagedMachineTest::runDovractl(const QString& machine, const QStringList& args, QString* err)
{
    QProcess process;
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{u"--machine"_qs, machine} + args);
    if (!process.waitForFinished(60000))
        return -1;
    *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void DamagedMachineTest::spoil(const QString& file, const Store& store, Damage how, const QString& scratch)
{
    const bool database = store.file.endsWith(u".db"_qs);
    QByteArray bytes;
    {
        QFile current(file);
        current.open(QIODevice::ReadOnly);
        bytes = current.readAll();
    }
    QFile::remove(file);
    for (const char* side : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
    switch (how) {
    case Damage::Truncated:
        bytes = bytes.left(bytes.size() / 2);
        break;
    case Damage::Garbage:
        bytes.clear();
        for (int i = 0; i < 4096; ++i)
            bytes.append(char((i * 37 + 11) % 256));
        break;
    case Damage::Empty:
        bytes.clear();
        break;
    case Damage::WrongType:
        bytes = database ? foreignDatabase(scratch) : plist(store.list ? "<dict/>" : "<array/>");
        break;
    case Damage::MisShaped:
        bytes = store.misShaped;
        break;
    case Damage::Folder:
        QVERIFY(QDir().mkpath(file));
        return;
    case Damage::DeepNesting:
        bytes = plist(QByteArray("<array>").repeated(100000) + QByteArray("</array>").repeated(100000));
        break;
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void DamagedMachineTest::initTestCase()
{
    m_template = m_dir.filePath(u"template"_qs);
    QString error;
    QVERIFY2(Simulated::DemoMachine::seed(Simulated::Machine(m_template), {}, &error), qPrintable(error));
    Simulated::SimulatedPlatform platform(m_template);
    QVERIFY(platform.bookmarks().addBookmark(u"com.orvane.Notiva"_qs, u"/Users/sam/Notes.txt"_qs));
    QVERIFY(platform.defaults().force(u"com.orvane.test"_qs, u"Key"_qs, 1));
    QVERIFY(platform.defaults().setValue(u"com.orvane.test"_qs, u"Key"_qs, 1));
}

void DamagedMachineTest::everyVerbLeavesTheFileAsItWas_data()
{
    QTest::addColumn<int>("store");
    QTest::addColumn<Damage>("damage");
    const QList<std::pair<const char*, Damage>> damages{
        {"truncated", Damage::Truncated}, {"garbage", Damage::Garbage},       {"empty", Damage::Empty},
        {"wrong type", Damage::WrongType}, {"mis-shaped", Damage::MisShaped}, {"folder", Damage::Folder},
        {"100,000 levels", Damage::DeepNesting}};
    const QList<Store> all = allStores();
    for (int s = 0; s < all.size(); ++s) {
        if (!m_storeNames.contains(QLatin1String(all[s].name)))
            continue;
        for (const auto& [name, damage] : damages) {
            if (damage == Damage::MisShaped && all[s].misShaped.isEmpty())
                continue;
            if (damage == Damage::DeepNesting && all[s].file.endsWith(u".db"_qs))
                continue;
            QTest::addRow("%s, %s", all[s].name, name) << s << damage;
        }
    }
}

void DamagedMachineTest::everyVerbLeavesTheFileAsItWas()
{
    QFETCH(int, store);
    QFETCH(Damage, damage);
    const Store target = allStores().at(store);
    const QString machine = freshMachine(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    const QString file = machine + u'/' + target.file;
    spoil(file, target, damage, machine + u"/scratch.db"_qs);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = snapshot(file);

    for (const QStringList& verb : target.verbs) {
        QString err;
        QVERIFY2(runDovractl(machine, verb, &err) != 0, qPrintable(verb.join(u' ')));
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(file), qPrintable(err));
    }
    QCOMPARE(snapshot(file), before);

    // The pane's services: a query says what failed and answers as for an empty store; a
    // write is refused.
    Simulated::SimulatedPlatform platform(machine);
    platform.install();
    LogCapture log;
    QString reported;
    if (target.query)
        reported = target.query();
    if (target.write)
        QVERIFY(!target.write());
    const QStringList lines = log.messages() << reported;
    if (target.query)
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.contains(file); }),
                 qPrintable(lines.join(u'\n')));
    QCOMPARE(snapshot(file), before);
}

