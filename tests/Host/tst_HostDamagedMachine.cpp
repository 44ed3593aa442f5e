// The host on a machine whose files are damaged, and quitting while a load is under way.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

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

std::unique_ptr<QProcess> startZemvar(const QString& machine)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(headless());
    process->start(QStringLiteral(ZEMVAR_PATH),
                   {u"--machine"_qs, machine, u"--dump-tree"_qs, machine + u"/tree.json"_qs, u"--quit-after-load"_qs});
    return process;
}

void replace(const QString& file, const QByteArray& bytes, bool folder = false)
{
    QFile::remove(file);
    for (const char* side : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
    if (folder) {
        QVERIFY(QDir().mkpath(file));
        return;
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

} // namespace

class TestHostDamagedMachine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString seededMachine(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QProcess seed;
        seed.start(QStringLiteral(DOVRACTL_PATH), {u"--machine"_qs, path, u"seed"_qs});
        seed.waitForFinished(120000);
        return path;
    }

private slots:
    // Every file the pane reads while it loads is damaged the same way: the pane starts all the
    // same, and its log names each file with what is wrong with it.
    void thePaneStartsAndSaysWhatFailed()
    {
        const QList<std::pair<QString, QByteArray>> damages{
            {u"truncated"_qs, QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Cl")},
            {u"garbage"_qs, QByteArray(2048, '\x9c')},
            {u"empty"_qs, QByteArray()},
            {u"wrong type"_qs, QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>")},
            {u"folder"_qs, QByteArray()},
            {u"100,000 levels"_qs, "<plist>" + QByteArray("<array>").repeated(100000)
                                       + QByteArray("</array>").repeated(100000) + "</plist>"},
        };
        // (No app's information file: the pane finds apps through the machine's app index and
        // reads none of them while it loads.)
        const QStringList files{u"featureflags.plist"_qs, u"device.plist"_qs, u"location.plist"_qs, u"konsa.db"_qs};
        // Two hosts at a time.
        std::vector<std::pair<QString, std::unique_ptr<QProcess>>> runs;
        for (const auto& [name, bytes] : damages) {
            const QString machine = seededMachine(QString(name).replace(u' ', u'-'));
            for (const QString& file : files)
                replace(machine + u'/' + file, bytes, name == u"folder"_qs);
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

    // The host quits while the records are still on their way: another process holds the
    // database, so the query waits for it longer than the host takes to settle. Whatever the
    // query hands back after the quit is delivered, so the test build's leak checker finds no task
    // left suspended. (Two hosts at once: when the quit falls depends on the timing.)
    void quittingDuringALoadLeavesNothingBehind()
    {
        std::vector<std::pair<sqlite3*, std::unique_ptr<QProcess>>> runs;
        for (int i = 0; i < 2; ++i) {
            const QString machine = seededMachine(u"loading-%1"_qs.arg(i));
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

QTEST_MAIN(TestHostDamagedMachine)
#include "tst_HostDamagedMachine.moc"
