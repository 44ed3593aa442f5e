// The machine's stores on a full disk: every change that cannot be written whole fails with one
// line and leaves the file as it was, byte for byte; a seed that fails leaves no machine behind.

#include "FileBytes.h"
#include "FullDisk.h"
#include "MachineCopies.h"
#include "MachineLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

namespace {

// Past this many bytes nothing more fits in a file: enough for a lock file, too little for any
// state file the verbs below write.
constexpr qint64 kRoom = 96;

// The names of a folder's files without lock files, which a change may leave. The database's
// journal files count: a change that failed, even in opening the database, leaves none.
QStringList withoutLockFiles(QStringList names)
{
    names.removeIf([](const QString& name) { return name.endsWith(u".lock"_qs); });
    return names;
}

} // namespace

class TestStateFilesOnAFullDisk : public MachineCopiesTest {
    Q_OBJECT

    QString inputFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_copies.folder() + u'/' + name;
        return FileBytes::write(path, bytes) ? path : QString();
    }

private slots:
    // One change for each way a store writes its file.
    void aChangeThatDoesNotFitFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("verb");
        const QString activity = inputFile(u"activity.json"_qs, "[" + QByteArray(400, ' ') + "]");
        const QString report = inputFile(u"report.json"_qs, "[" + QByteArray(400, ' ') + "]");
        // Property lists of the stores that lock across processes.
        QTest::newRow("users") << u"users.plist"_qs << QStringList{u"user"_qs, u"add"_qs, u"zed"_qs, u"--no-password"_qs};
        QTest::newRow("feature flags") << u"featureflags.plist"_qs
                                       << QStringList{u"flag"_qs, u"set"_qs, u"SentivaPref"_qs, u"Vyndo"_qs, u"off"_qs};
        QTest::newRow("preferences") << u"defaults/com.orvane.preference.security.plist"_qs
                                     << QStringList{u"pref"_qs, u"set"_qs, u"com.orvane.preference.security"_qs, u"Key"_qs, u"5"_qs};
        QTest::newRow("bookmarks") << u"bookmarks.plist"_qs
                                   << QStringList{u"bookmark"_qs, u"add"_qs, u"com.orvane.Notiva"_qs, MachineLayout::home(u"sam"_qs, u"a"_qs)};
        // Property lists of the services' state files.
        QTest::newRow("accounts") << u"accounts.plist"_qs << QStringList{u"account"_qs, u"add"_qs, u"zed@example.org"_qs};
        QTest::newRow("location") << u"location.plist"_qs << QStringList{u"location"_qs, u"disable"_qs};
        QTest::newRow("photo picker") << u"photospicker.plist"_qs
                                      << QStringList{u"photos"_qs, u"picker"_qs, u"add"_qs, u"com.orvane.Notiva"_qs};
        QTest::newRow("overrides") << u"overrides.plist"_qs
                                   << QStringList{u"override"_qs, u"set"_qs, u"com.orvane.camera.LegacyPluginsAllowed"_qs, u"on"_qs};
        QTest::newRow("volume") << u"volume.plist"_qs << QStringList{u"encryption"_qs, u"name"_qs, u"Another Volume Name"_qs};
        QTest::newRow("extensions") << u"extensions.plist"_qs
                                    << QStringList{u"extension"_qs, u"add"_qs, u"system"_qs, u"com.acme.ext"_qs, u"Acme"_qs, u"Acme Inc"_qs};
        // JSON state files.
        QTest::newRow("contacts") << u"contacts.json"_qs << QStringList{u"contact"_qs, u"add"_qs, u"c9"_qs, u"Ada"_qs, u"Byron"_qs};
        QTest::newRow("block list") << u"blocklist.json"_qs << QStringList{u"block"_qs, u"add"_qs, u"email"_qs, u"x@example.org"_qs};
        QTest::newRow("network configurations")
            << u"networkconfigurations.json"_qs << QStringList{u"netconfig"_qs, u"add"_qs, u"com.acme.vpn"_qs};
        // Recorded data, written as given.
        QTest::newRow("location activity") << u"locationrecorder/activity.json"_qs
                                           << QStringList{u"location"_qs, u"recorder"_qs, u"activity"_qs, activity};
        QTest::newRow("intelligence report") << u"intelligencereport/report.json"_qs
                                             << QStringList{u"report"_qs, u"intelligence"_qs, u"data"_qs, report};
        // An appended line: the journal is longer than the room left already.
        QTest::newRow("notification journal") << u"notifications/system.journal"_qs
                                              << QStringList{u"notify"_qs, u"post"_qs, u"com.acme.changed"_qs};
        // The consent database fails on its own ("disk I/O error").
        QTest::newRow("consent database") << u"konsa.db"_qs
                                          << QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.acme"_qs, u"full"_qs};
    }
    void aChangeThatDoesNotFitFails()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, verb);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + file;
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY2(!QFileInfo::exists(path) || QFileInfo(path).size() > kRoom, "the file must be larger than the room left");
        const QByteArray before = MachineCopies::snapshot(path);
        const QStringList entries = MachineCopies::entries(folder);

        QString err;
        QCOMPARE(FullDisk::dovractl(machine, verb, kRoom, &err), 1);
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(path), qPrintable(err));
        QCOMPARE(MachineCopies::snapshot(path), before);
        // Nothing half written is left beside it (a lock file may stay).
        QCOMPARE(withoutLockFiles(MachineCopies::entries(folder)), withoutLockFiles(entries));

        // With room, the same change is taken.
        QCOMPARE(MachineCopies::dovractl(machine, verb, nullptr, &err), 0);
        QVERIFY(MachineCopies::snapshot(path) != before);
    }

    // The line says why, in the system's words: not only that a write or a lock failed.
    void theReasonIsSaid_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("said");
        QTest::newRow("consent database") << kRoom
                                          << QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.acme"_qs, u"full"_qs}
                                          << u"disk I/O error (File too large)"_qs;
        QTest::newRow("lock") << qint64(0) << QStringList{u"block"_qs, u"add"_qs, u"phone"_qs, u"555"_qs}
                              << u"blocklist.json.lock cannot be made: File too large"_qs;
    }
    void theReasonIsSaid()
    {
        QFETCH(qint64, room);
        QFETCH(QStringList, verb);
        QFETCH(QString, said);
        const QString machine = m_copies.copyForThisRow();
        QString err;
        QCOMPARE(FullDisk::dovractl(machine, verb, room, &err), 1);
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(said), qPrintable(err));
    }

    // The consent database open in another process (a running pane) keeps its side files: a
    // removal gets as far as its commit, which does not fit. The line says the database's reason,
    // and the record stays.
    void aCommitThatDoesNotFitSaysWhy()
    {
        const QString machine = m_copies.copyForThisRow();
        const QByteArray database = QFile::encodeName(machine + u"/konsa.db"_qs);
        sqlite3* pane = nullptr;
        QCOMPARE(sqlite3_open_v2(database.constData(), &pane, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const auto closing = qScopeGuard([pane] { sqlite3_close(pane); });
        QCOMPARE(sqlite3_exec(pane, "SELECT count(*) FROM consents", nullptr, nullptr, nullptr), SQLITE_OK);

        const QStringList reset{u"konsa"_qs, u"reset"_qs, u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs};
        QString err;
        QCOMPARE(FullDisk::dovractl(machine, reset, 4096, &err), 1);
        QVERIFY2(err.startsWith(u"dovractl: cannot change "_qs + machine + u"/konsa.db: disk I/O error"_qs)
                     && err.count(u'\n') == 1,
                 qPrintable(err));
        QString out;
        QCOMPARE(MachineCopies::dovractl(machine, {u"konsa"_qs, u"list"_qs, u"kKonsaServiceCamera"_qs}, &out, &err), 0);
        QVERIFY2(out.contains(u"com.meetly.client"_qs), qPrintable(out));
    }

    // An install that cannot write its whole bundle leaves none behind, so nothing counts as
    // installed; each room lets it get further into the bundle before it fails.
    void aFailedInstallLeavesNoBundle_data()
    {
        QTest::addColumn<qint64>("room");
        for (const qint64 room : {qint64(128), qint64(1000)})
            QTest::addRow("%lld bytes", room) << room;
    }
    void aFailedInstallLeavesNoBundle()
    {
        QFETCH(qint64, room);
        const QString machine = m_copies.copyForThisRow();
        const QString appsFolder = machine + u'/' + Simulated::Machine::kApplicationsFolder;
        const QStringList applications = MachineCopies::entries(appsFolder);
        QVERIFY(!applications.isEmpty());
        QString err;
        QCOMPARE(FullDisk::dovractl(machine, {u"app"_qs, u"install"_qs, u"com.acme.tool"_qs, u"Acme Tool"_qs}, room, &err), 1);
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QCOMPARE(MachineCopies::entries(appsFolder), applications);
        QString out;
        QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"list"_qs}, &out, &err), 0);
        QVERIFY2(!out.contains(u"com.acme.tool"_qs), qPrintable(out));
    }

    // A seed that cannot write everything leaves nothing: a new folder is removed with the new
    // folders above it, an empty one stays empty. Each room lets the seed get further before it
    // fails.
    void aSeedThatFailsLeavesNoMachine_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("under");  // new folders above the machine's
        for (const qint64 room : {qint64(200), qint64(2000), qint64(20000)}) {
            QTest::addRow("%lld bytes, new folder", room) << room << false << QString();
            QTest::addRow("%lld bytes, new folders above it", room) << room << false << u"/made/on/the/way"_qs;
            QTest::addRow("%lld bytes, empty folder", room) << room << true << QString();
        }
    }
    void aSeedThatFailsLeavesNoMachine()
    {
        QFETCH(qint64, room);
        QFETCH(bool, folderExists);
        QFETCH(QString, under);
        const QString top = m_copies.folder() + u"/seed-"_qs + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString machine = under.isEmpty() ? top : top + under + u"/machine"_qs;
        if (folderExists)
            QVERIFY(QDir().mkpath(machine));

        QString err;
        QCOMPARE(FullDisk::dovractl(machine, {u"seed"_qs}, room, &err), 1);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts).filter(u"dovractl: "_qs);
        QVERIFY2(lines.size() == 1 && err.endsWith(u'\n'), qPrintable(err));
        // It names the file it could not write, and why.
        const QString line = lines.constFirst();
        const qsizetype file = line.lastIndexOf(machine + u'/');
        QVERIFY2(file >= 0 && line.indexOf(u": "_qs, file) > 0 && !line.endsWith(u": "_qs), qPrintable(line));
        if (folderExists)
            QCOMPARE(MachineCopies::entries(machine), QStringList());
        else
            QVERIFY2(!QFileInfo::exists(top), qPrintable(MachineCopies::entries(top).join(u' ')));

        // The folder takes a seed again.
        QCOMPARE(MachineCopies::dovractl(machine, {u"seed"_qs, u"--empty"_qs}, nullptr, &err), 0);
        QCOMPARE(MachineCopies::dovractl(machine, {u"user"_qs, u"list"_qs}, nullptr, &err), 0);
    }
};

QTEST_GUILESS_MAIN(TestStateFilesOnAFullDisk)
#include "tst_StateFilesOnAFullDisk.moc"
