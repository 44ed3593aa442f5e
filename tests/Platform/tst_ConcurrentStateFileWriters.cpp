// Several processes change one store at the same time while the pane reads it: every change a
// process says it made is stored, none is lost, and every read finds a whole file.

#include "FileBytes.h"
#include "MachineCopies.h"
#include "MachineLayout.h"
#include "TestShards.h"

#include "Platform/Simulated/JsonStateFile.h"
#include "Platform/Simulated/StoreFile.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kLanes = 4;    // processes at once
constexpr int kChanges = 8;  // changes each process makes, one after the other

struct Store {
    const char* name;
    QString file;  // what the change writes, relative to the machine
    // The change of one lane that stores `key(lane, i)`; a key that is empty is not looked for.
    std::function<QStringList(int lane, int i)> change;
    std::function<QString(int lane, int i)> key;
    QStringList list = {};  // the verb that shows the store; without one the file itself is searched
};

QString id(const char* pattern, int lane, int i)
{
    return QString::fromLatin1(pattern).arg(lane).arg(i);
}

QList<Store> stores()
{
    const auto same = [](const char* pattern) { return [pattern](int lane, int i) { return id(pattern, lane, i); }; };
    return {
        {"extensions", u"extensions.plist"_qs,
         [](int l, int i) { return QStringList{u"extension"_qs, u"add"_qs, u"system"_qs, id("com.lane%1.ext%2", l, i), u"App"_qs, u"Dev"_qs}; },
         same("com.lane%1.ext%2"), {u"extension"_qs, u"list"_qs}},
        {"accounts", u"accounts.plist"_qs,
         [](int l, int i) { return QStringList{u"account"_qs, u"add"_qs, id("lane%1-%2@example.org", l, i)}; },
         same("lane%1-%2@example.org")},
        {"account devices", u"accounts.plist"_qs,
         [](int l, int i) {
             return QStringList{u"account"_qs, u"device"_qs, u"add"_qs, u"morgan.lee@example.org"_qs, id("SERIAL-%1-%2", l, i),
                                u"Dovra"_qs, u"15.1"_qs};
         },
         same("SERIAL-%1-%2")},
        // The directory writes the same file: one process switches the guest account meanwhile.
        {"accounts beside the directory", u"accounts.plist"_qs,
         [](int l, int i) {
             return l == 0 ? QStringList{u"guest"_qs, i % 2 ? u"on"_qs : u"off"_qs}
                           : QStringList{u"account"_qs, u"add"_qs, id("lane%1-%2@example.org", l, i)};
         },
         [](int l, int i) { return l == 0 ? QString() : id("lane%1-%2@example.org", l, i); }},
        {"contacts", u"contacts.json"_qs,
         [](int l, int i) { return QStringList{u"contact"_qs, u"add"_qs, id("lane%1-%2", l, i), u"Ada"_qs, u"Byron"_qs}; },
         same("lane%1-%2"), {u"contact"_qs, u"list"_qs}},
        {"block list", u"blocklist.json"_qs,
         [](int l, int i) { return QStringList{u"block"_qs, u"add"_qs, u"email"_qs, id("lane%1-%2@example.org", l, i)}; },
         same("lane%1-%2@example.org"), {u"block"_qs, u"list"_qs}},
        {"location", u"location.plist"_qs,
         [](int l, int i) {
             return QStringList{u"location"_qs, u"client"_qs, u"add"_qs, id("lane%1-%2", l, i), u"-"_qs, u"1"_qs,
                                u"--bundle-id"_qs, id("com.lane%1.app%2", l, i)};
         },
         same("com.lane%1.app%2"), {u"location"_qs, u"client"_qs, u"list"_qs}},
        {"file providers", u"fileproviders.plist"_qs,
         [](int l, int i) { return QStringList{u"fileprovider"_qs, u"add"_qs, id("lane%1-%2", l, i), u"Drive"_qs}; },
         same("lane%1-%2"), {u"fileprovider"_qs, u"list"_qs}},
        {"photo picker", u"photospicker.plist"_qs,
         [](int l, int i) { return QStringList{u"photos"_qs, u"picker"_qs, u"add"_qs, id("com.lane%1.app%2", l, i)}; },
         same("com.lane%1.app%2"), {u"photos"_qs, u"picker"_qs, u"list"_qs}},
        {"overrides", u"overrides.plist"_qs,
         [](int l, int i) { return QStringList{u"override"_qs, u"set"_qs, id("com.lane%1.key%2", l, i), u"on"_qs}; },
         same("com.lane%1.key%2"), {u"override"_qs, u"list"_qs}},
        {"authorization database", u"authdb.plist"_qs,
         [](int l, int i) { return QStringList{u"authdb"_qs, u"shared"_qs, id("lane%1.right%2", l, i), u"on"_qs}; },
         same("lane%1.right%2"), {u"authdb"_qs, u"show"_qs}},
        {"users", u"users.plist"_qs,
         [](int l, int i) { return QStringList{u"user"_qs, u"add"_qs, id("lane%1u%2", l, i), u"--no-password"_qs}; },
         same("lane%1u%2"), {u"user"_qs, u"list"_qs}},
        {"feature flags", u"featureflags.plist"_qs,
         [](int l, int i) { return QStringList{u"flag"_qs, u"set"_qs, id("Lane%1Domain%2", l, i), u"Feature"_qs, u"on"_qs}; },
         same("Lane%1Domain%2")},
        {"preferences", u"defaults/com.acme.lanes.plist"_qs,
         [](int l, int i) { return QStringList{u"pref"_qs, u"set"_qs, u"com.acme.lanes"_qs, id("key%1x%2", l, i), u"1"_qs}; },
         same("key%1x%2")},
        {"device facts", u"device.plist"_qs,
         [](int l, int i) { return QStringList{u"device"_qs, u"set"_qs, id("Fact%1x%2", l, i), u"v"_qs}; }, same("Fact%1x%2")},
        {"bookmarks", u"bookmarks.plist"_qs,
         [](int l, int i) { return QStringList{u"bookmark"_qs, u"add"_qs, id("com.lane%1.app%2", l, i), MachineLayout::home(u"sam"_qs, u"f"_qs)}; },
         same("com.lane%1.app%2"), {u"bookmark"_qs, u"list"_qs}},
        {"network configurations", u"networkconfigurations.json"_qs,
         [](int l, int i) { return QStringList{u"netconfig"_qs, u"add"_qs, id("com.lane%1.vpn%2", l, i)}; },
         same("com.lane%1.vpn%2"), {u"netconfig"_qs, u"list"_qs}},
        {"uniform types", u"uniform-types.plist"_qs,
         [](int l, int i) { return QStringList{u"uniform-type"_qs, u"set"_qs, id("Model%1,%2", l, i), u"com.acme.type"_qs}; },
         same("Model%1,%2"), {u"uniform-type"_qs, u"list"_qs}},
        {"consent database", u"konsa.db"_qs,
         [](int l, int i) {
             return QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, id("com.lane%1.app%2", l, i), u"full"_qs};
         },
         same("com.lane%1.app%2"), {u"konsa"_qs, u"list"_qs}},
    };
}

// One process after another, each making the lane's next change.
struct Lane {
    int index = 0;
    int next = 0;
    QProcess process;
    QList<int> exitCodes;
    QStringList errors;
};

// What the pane reads while the changes go on: the file whole, as its services read it.
bool readsWhole(const QString& path, QString* error)
{
    if (path.endsWith(u".json"_qs))
        return Simulated::JsonStateFile::read(path, error).has_value();
    if (path.endsWith(u".plist"_qs))
        return Simulated::StoreFile(path, Simulated::StoreFile::Root::Dictionary).read(error).has_value();
    return true;  // the database keeps its own consistency
}

// The file as it stands: which file, its size and its last change to the nanosecond. Every write,
// in place or by renaming a new file over it, changes it; a file read whole once is whole until then.
struct Stamp {
    ino_t inode = 0;
    off_t size = -1;
    timespec changed = {};
    bool operator==(const Stamp& o) const
    {
        return inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

Stamp stamp(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_size, st.st_mtim};
}

// The lanes' processes skip the leak scan at exit, which costs a sanitized process more than the
// change itself: they run the same few verbs hundreds of times, and the simulated platform's own
// tests run each of these verbs with the scan.
QProcessEnvironment laneEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(u"ASAN_OPTIONS"_qs);
    environment.insert(u"ASAN_OPTIONS"_qs, sanitizer.isEmpty() ? u"detect_leaks=0"_qs : sanitizer + u":detect_leaks=0"_qs);
    return environment;
}

} // namespace

class TestConcurrentStateFileWriters : public MachineCopiesTest {
    Q_OBJECT

private slots:
    void noChangeIsLost_data()
    {
        QTest::addColumn<int>("store");
        const QList<Store> all = stores();
        for (int s = 0; s < all.size(); ++s)
            QTest::newRow(all[s].name) << s;
    }
    void noChangeIsLost()
    {
        QFETCH(int, store);
        const Store target = stores().at(store);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + target.file;

        std::vector<std::unique_ptr<Lane>> lanes;
        int running = 0;
        const QProcessEnvironment environment = laneEnvironment();
        for (int l = 0; l < kLanes; ++l) {
            auto lane = std::make_unique<Lane>();
            lane->index = l;
            Lane* at = lane.get();
            at->process.setProcessEnvironment(environment);
            const auto start = [at, &target, machine] {
                at->process.start(QStringLiteral(DOVRACTL_PATH),
                                  QStringList{u"--machine"_qs, machine} + target.change(at->index, at->next));
            };
            connect(&at->process, &QProcess::finished, this, [at, start, &running](int code, QProcess::ExitStatus status) {
                at->exitCodes.append(status == QProcess::NormalExit ? code : -1);
                at->errors.append(QString::fromUtf8(at->process.readAllStandardError()));
                if (++at->next < kChanges)
                    start();
                else
                    --running;
            });
            lanes.push_back(std::move(lane));
            ++running;
            start();
        }
        // The pane reads meanwhile, each time the file has changed.
        int reads = 0;
        QStringList readFailures;
        Stamp lastRead;
        QTimer reader;
        connect(&reader, &QTimer::timeout, this, [&] {
            const Stamp now = stamp(path);
            if (now == lastRead)
                return;
            lastRead = now;
            QString error;
            ++reads;
            if (!readsWhole(path, &error))
                readFailures.append(error);
        });
        reader.start(2);
        QTRY_VERIFY_WITH_TIMEOUT(running == 0, 280000);
        reader.stop();
        QVERIFY2(readFailures.isEmpty(), qPrintable(readFailures.join(u'\n')));
        QVERIFY(reads > 0);

        QString shown;
        if (target.list.isEmpty()) {
            shown = QString::fromUtf8(FileBytes::read(path));
        } else {
            QString err;
            QCOMPARE(MachineCopies::dovractl(machine, target.list, &shown, &err), 0);
        }
        for (const auto& lane : lanes) {
            for (int i = 0; i < kChanges; ++i) {
                const QString key = target.key(lane->index, i);
                const int code = lane->exitCodes.at(i);
                const QString& err = lane->errors.at(i);
                const QString what = u"lane %1, change %2: exit %3 %4"_qs.arg(lane->index).arg(i).arg(code).arg(err);
                // A change either succeeds and is stored, or fails with one line and is not.
                QVERIFY2(code == 0 || (code == 1 && err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1), qPrintable(what));
                if (!key.isEmpty())
                    QVERIFY2(shown.contains(key) == (code == 0), qPrintable(what));
            }
        }
    }

    // A lock left empty by a writer stopped before it wrote its id names no process: a change
    // that waited for it in vain says so, and the file stays as it was.
    void anEmptyLockIsSaid()
    {
        const QString machine = m_copies.copy(u"empty-lock"_qs);
        const QString path = machine + u"/bookmarks.plist"_qs;
        QVERIFY(FileBytes::write(path + u".lock"_qs, QByteArray()));
        const QByteArray before = FileBytes::read(path);
        QString err;
        QCOMPARE(MachineCopies::dovractl(machine, {u"bookmark"_qs, u"add"_qs, u"com.lane.app"_qs, u"/tmp"_qs}, nullptr, &err), 1);
        QCOMPARE(err, u"dovractl: cannot change "_qs + path + u": its lock "_qs + path
                          + u".lock names no process that holds it; it counts as stale 30 s after it was made\n"_qs);
        QCOMPARE(FileBytes::read(path), before);
    }
};

SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestConcurrentStateFileWriters)
#include "tst_ConcurrentStateFileWriters.moc"
