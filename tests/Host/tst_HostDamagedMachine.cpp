// The host on a machine whose files are damaged, and quitting while a load is under way.

#include "FullDisk.h"
#include "TestMachine.h"
#include "TestShards.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_qs);
    env.remove(u"QT_QPA_PLATFORM"_qs);
    return env;
}

std::unique_ptr<QProcess> startZemvar(const QString& machine, const QStringList& more = {})
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(headless());
    // A damaged file is read again at every question (the feature flags): on a busy machine the
    // pane may take longer than the host's default deadline to load, which is not what is tested.
    process->start(QStringLiteral(ZEMVAR_PATH),
                   QStringList{u"--machine"_qs, machine, u"--dump-tree"_qs, machine + u"/tree.json"_qs, u"--quit-after-load"_qs,
                               u"--load-timeout"_qs, u"200"_qs}
                       + more);
    return process;
}

// What takes a file's place: its bytes, or something that is no file of the machine.
enum class Kind { Bytes, Folder, NamedPipe, DeviceLink, LinkOut };

void replace(const QString& file, const QByteArray& bytes, Kind kind = Kind::Bytes)
{
    const QString outside = file + u".outside"_qs;
    if (kind == Kind::LinkOut)
        QVERIFY(QFile::rename(file, QFileInfo(file).absolutePath() + u"/../"_qs + QFileInfo(outside).fileName()));
    QFile::remove(file);
    for (const char* side : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
    switch (kind) {
    case Kind::Folder:
        QVERIFY(QDir().mkpath(file));
        return;
    case Kind::NamedPipe:
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        return;
    case Kind::DeviceLink:
        QVERIFY(QFile::link(u"/dev/zero"_qs, file));
        return;
    case Kind::LinkOut:
        QVERIFY(QFile::link(QFileInfo(file).absolutePath() + u"/../"_qs + QFileInfo(outside).fileName(), file));
        return;
    case Kind::Bytes:
        break;
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

} // namespace

class TestHostDamagedMachine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString seededMachine(const QString& name) { return seededMachines({name}).constFirst(); }

    // Demo machines, each where it stays (a machine names its own folder in its files: a copy
    // would not be the same machine).
    QStringList seededMachines(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names) {
            paths.append(m_dir.filePath(name));
            TestMachine::seed(paths.constLast(), Simulated::DemoMachine::Content::Demo);  // warns when it cannot
        }
        return paths;
    }

private slots:
    // Every file the pane reads while it loads is damaged the same way: the pane starts all the
    // same, and its log names each file with what is wrong with it.
    void thePaneStartsAndSaysWhatFailed()
    {
        struct Damage {
            QString name;
            QByteArray bytes;
            Kind kind = Kind::Bytes;
        };
        const QList<Damage> damages{
            {u"truncated"_qs, QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Cl")},
            {u"garbage"_qs, QByteArray(2048, '\x9c')},
            {u"empty"_qs, QByteArray()},
            {u"wrong type"_qs, QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>")},
            {u"folder"_qs, QByteArray(), Kind::Folder},
            {u"100,000 levels"_qs, "<plist>" + QByteArray("<array>").repeated(100000)
                                       + QByteArray("</array>").repeated(100000) + "</plist>"},
            // Never opened: a named pipe would wait for a writer, a device would never end.
            {u"named pipe"_qs, QByteArray(), Kind::NamedPipe},
            {u"link to a device"_qs, QByteArray(), Kind::DeviceLink},
            {u"link out of the machine"_qs, QByteArray(), Kind::LinkOut},
        };
        // (No app's information file: the pane finds apps through the machine's app index and
        // reads none of them while it loads.)
        const QStringList files{u"featureflags.plist"_qs, u"device.plist"_qs, u"location.plist"_qs, u"konsa.db"_qs};
        QStringList names;
        for (const Damage& damage : damages)
            names.append(QString(damage.name).replace(u' ', u'-'));
        const QStringList machines = seededMachines(names);
        // Two hosts at a time.
        std::vector<std::pair<QString, std::unique_ptr<QProcess>>> runs;
        for (qsizetype d = 0; d < damages.size(); ++d) {
            const QString& machine = machines.at(d);
            for (const QString& file : files)
                replace(machine + u'/' + file, damages.at(d).bytes, damages.at(d).kind);
            if (runs.size() >= 2)
                runs[runs.size() - 2].second->waitForFinished(240000);
            runs.emplace_back(machine, startZemvar(machine));
        }
        for (auto& [machine, zemvar] : runs) {
            QVERIFY(zemvar->state() == QProcess::NotRunning || zemvar->waitForFinished(240000));
            const QString err = QString::fromUtf8(zemvar->readAllStandardError());
            QVERIFY2(zemvar->exitStatus() == QProcess::NormalExit && zemvar->exitCode() == 0, qPrintable(machine + err.right(3000)));
            QVERIFY(QFile::exists(machine + u"/tree.json"_qs));
            for (const QString& file : files) {
                if (file.endsWith(u".db"_qs) && machine.endsWith(u"levels"_qs))
                    continue;  // a text file there is garbage to the database
                QVERIFY2(err.contains(machine + u'/' + file), qPrintable(machine + u": nothing said of "_qs + file));
            }
        }
    }

    // An apps folder the pane cannot list is said once in its log, however often the pane looks
    // for apps, and the machine's app index is not written anew as an empty one.
    void anAppsFolderItCannotListIsSaidOnce()
    {
        const QString machine = seededMachine(u"apps-a-file"_qs);
        const QString apps = machine + u"/Apps"_qs;
        const QString index = machine + u"/applications.plist"_qs;
        QVERIFY(QDir(apps).removeRecursively());
        replace(apps, "not a folder");
        QFile indexFile(index);
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QByteArray indexBefore = indexFile.readAll();
        indexFile.close();

        const auto zemvar = startZemvar(machine, {u"--reveal"_qs, u"Privacy_Camera"_qs});
        QVERIFY(zemvar->waitForFinished(240000));
        const QString err = QString::fromUtf8(zemvar->readAllStandardError());
        QCOMPARE(zemvar->exitCode(), 0);
        const QString said = u"cannot read "_qs + apps + u": a file, not a folder"_qs;
        QVERIFY2(err.split(u'\n').filter(said).size() == 1, qPrintable(err.right(3000)));
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        QCOMPARE(indexFile.readAll(), indexBefore);
    }

    // A machine this host cannot open (of another format, or with a marker it cannot read) is
    // neither shown nor changed: one line says why.
    void aMachineItCannotOpenIsRefused_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<QString>("said");
        QTest::newRow("newer") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>version</key>"
                                             "<integer>7</integer></dict></plist>")
                               << u"is of version 7, newer than version 2"_qs;
        QTest::newRow("older") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>version</key>"
                                             "<integer>1</integer></dict></plist>")
                               << u"is of version 1, older than version 2"_qs;
        QTest::newRow("empty marker") << QByteArray() << u"machine.plist: not a property list"_qs;
    }
    void aMachineItCannotOpenIsRefused()
    {
        QFETCH(QByteArray, marker);
        QFETCH(QString, said);
        const QString machine = seededMachine(u"format-"_qs + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        replace(machine + u"/machine.plist"_qs, marker);
        const QStringList before = QDir(machine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const auto zemvar = startZemvar(machine);
        QVERIFY(zemvar->waitForFinished(240000));
        const QString err = QString::fromUtf8(zemvar->readAllStandardError());
        QCOMPARE(zemvar->exitCode(), 1);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(u"^zemvar: "_qs));
        QVERIFY2(lines.size() == 1 && lines.first().contains(said), qPrintable(err));
        QCOMPARE(QDir(machine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // A folder the host cannot look into is neither taken for a new machine nor seeded: one
    // line says it cannot be read, and why.
    void aMachineItCannotSearchIsNotSeeded_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::newRow("seeded machine") << true;
        QTest::newRow("empty folder") << false;
    }
    void aMachineItCannotSearchIsNotSeeded()
    {
        QFETCH(bool, seeded);
        QStringList command{QStringLiteral(ZEMVAR_PATH)};
        // Every folder is open to the superuser: run as nobody.
        if (::geteuid() == 0) {
            if (QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
                QSKIP("running as the superuser without setpriv");
            command = QStringList{u"setpriv"_qs, u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs} + command;
        }
        QTemporaryDir base;
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther));
        const QString machine = base.filePath(u"machine"_qs);
        if (seeded)
            QVERIFY(QDir().rename(seededMachine(u"unsearchable"_qs), machine));
        else
            QVERIFY(QDir().mkdir(machine));
        const QStringList before = QDir(machine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY(QFile::setPermissions(machine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                   | QFile::WriteOther));
        QProcess zemvar;
        zemvar.setProcessEnvironment(headless());
        zemvar.start(command.first(), command.mid(1) + QStringList{u"--machine"_qs, machine, u"--quit-after-load"_qs});
        QVERIFY(zemvar.waitForFinished(240000));
        const QString err = QString::fromUtf8(zemvar.readAllStandardError());
        QVERIFY(QFile::setPermissions(machine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(zemvar.exitCode(), 1);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(u"^zemvar: "_qs));
        QVERIFY2(lines.size() == 1
                     && lines.first() == u"zemvar: cannot read "_qs + machine + u": "_qs
                                             + QString::fromLocal8Bit(std::strerror(EACCES)),
                 qPrintable(err));
        QCOMPARE(QDir(machine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // A tree dump that does not fit on the disk fails with one line and leaves the old file.
    void aCaptureThatDoesNotFitFails()
    {
        const QString machine = seededMachine(u"full-disk"_qs);
        const QString tree = machine + u"/tree.json"_qs;
        replace(tree, "old");
        QProcess zemvar;
        zemvar.setProcessEnvironment(headless());
        FullDisk::limit(zemvar, 4096);
        zemvar.start(QStringLiteral(ZEMVAR_PATH), {u"--machine"_qs, machine, u"--dump-tree"_qs, tree, u"--quit-after-load"_qs});
        QVERIFY(zemvar.waitForFinished(240000));
        const QString err = QString::fromUtf8(zemvar.readAllStandardError());
        QCOMPARE(zemvar.exitCode(), 1);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(u"^zemvar: "_qs));
        QVERIFY2(lines == QStringList{u"zemvar: cannot write %1: File too large"_qs.arg(tree)}, qPrintable(err.right(3000)));
        QFile kept(tree);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    }

    // The host quits while the records are still on their way: another process holds the
    // database, so the query waits for it longer than the host takes to settle. Whatever the
    // query hands back after the quit is delivered, so the test build's leak checker finds no task
    // left suspended. (Two hosts at once: when the quit falls depends on the timing.)
    void quittingDuringALoadLeavesNothingBehind()
    {
        std::vector<std::pair<sqlite3*, std::unique_ptr<QProcess>>> runs;
        for (const QString& machine : seededMachines({u"loading-0"_qs, u"loading-1"_qs})) {
            sqlite3* holder = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(machine + u"/konsa.db"_qs).constData(), &holder), SQLITE_OK);
            QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM consents WHERE 0;",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            runs.emplace_back(holder, startZemvar(machine));
        }
        for (auto& [holder, zemvar] : runs) {
            QVERIFY(zemvar->waitForFinished(240000));
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            const QString err = QString::fromUtf8(zemvar->readAllStandardError());
            QVERIFY2(!err.contains(u"LeakSanitizer"_qs), qPrintable(err.right(4000)));
            QCOMPARE(zemvar->exitCode(), 0);
        }
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestHostDamagedMachine)
#include "tst_HostDamagedMachine.moc"
