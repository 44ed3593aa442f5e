// The folders of a machine: one that cannot be listed is said, never taken for an empty one, and
// a seed that fails leaves no folder it made.

#include "MachineCopies.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs dovractl as the unprivileged user `nobody` (whom a folder's permissions stop, unlike the
// superuser the tests may run as) on a machine that user owns; its exit code, or -1. Skips the
// test when it cannot.
int dovractlAsNobody(const QString& machine, const QStringList& args, QString* out, QString* err)
{
    QProcess process;
    process.start(u"setpriv"_qs, QStringList{u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs,
                                             QStringLiteral(DOVRACTL_PATH), u"--machine"_qs, machine}
                                     + args);
    if (!process.waitForFinished(120000))
        return -1;
    *out = QString::fromUtf8(process.readAllStandardOutput());
    *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Gives the machine, and the folders on its way from the copies' folder, to `nobody`.
bool handToNobody(const QString& copies, const QString& machine)
{
    QProcess chown;
    chown.start(u"chown"_qs, {u"-R"_qs, u"65534:65534"_qs, machine});
    return chown.waitForFinished(60000) && chown.exitCode() == 0 && ::chmod(QFile::encodeName(copies).constData(), 0755) == 0;
}

} // namespace

class TestMachineFolders : public MachineCopiesTest {
    Q_OBJECT

private slots:
    // Apps/ that is no folder, or one its owner cannot list (changed behind the index, or locked
    // while the index still describes it): every verb that looks for apps fails with the folder
    // and the reason, never taking an app out of reach for a missing one, and the app index is not
    // written anew as an empty one.
    void anAppsFolderThatCannotBeListedFailsTheVerb_data()
    {
        QTest::addColumn<QString>("apps");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("reason");
        const QList<QStringList> verbs{{u"app"_qs, u"list"_qs},
                                       {u"app"_qs, u"launch"_qs, u"com.meetly.client"_qs},
                                       {u"app"_qs, u"install"_qs, u"com.test.fresh"_qs, u"Fresh"_qs}};
        const QList<std::pair<QString, QString>> kinds{{u"file"_qs, u"a file, not a folder"_qs},
                                                       {u"named pipe"_qs, u"a named pipe, not a folder"_qs},
                                                       {u"link out"_qs, u"a symbolic link, not a folder"_qs},
                                                       {u"unreadable"_qs, QString::fromLocal8Bit(std::strerror(EACCES))},
                                                       {u"locked"_qs, QString::fromLocal8Bit(std::strerror(EACCES))}};
        for (const auto& [apps, reason] : kinds) {
            for (const QStringList& verb : verbs)
                QTest::addRow("%s, %s", qPrintable(apps), qPrintable(verb.mid(0, 2).join(u' '))) << apps << verb << reason;
        }
    }
    void anAppsFolderThatCannotBeListedFailsTheVerb()
    {
        QFETCH(QString, apps);
        QFETCH(QStringList, verb);
        QFETCH(QString, reason);
        const bool asNobody = apps == u"unreadable"_qs || apps == u"locked"_qs;
        if (asNobody && (::geteuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty()))
            QSKIP("no other user to run as without the superuser and setpriv");
        const QString machine = m_copies.copyForThisRow();
        const QString folder = machine + u"/Apps"_qs;
        if (apps == u"unreadable"_qs) {
            // Changed behind the index (an app copied in), then locked: the index no longer
            // describes it, and only a listing could.
            QVERIFY(QDir().mkdir(folder + u"/Copied.app"_qs));
            QVERIFY(handToNobody(m_copies.folder(), machine));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0300), 0);
        } else if (apps == u"locked"_qs) {
            // The index describes the folder as it is (a lookup made it so), but nothing in the
            // folder can be reached.
            QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"launch"_qs, u"com.meetly.client"_qs}, nullptr, nullptr), 0);
            QVERIFY(handToNobody(m_copies.folder(), machine));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0), 0);
        } else {
            QVERIFY(QDir(folder).removeRecursively());
            if (apps == u"file"_qs) {
                QFile file(folder);
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else if (apps == u"named pipe"_qs) {
                QCOMPARE(::mkfifo(QFile::encodeName(folder).constData(), 0600), 0);
            } else {
                const QString outside = m_copies.copy(u"outside-"_qs + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
                QVERIFY(QFile::link(outside + u"/Apps"_qs, folder));
            }
        }
        const auto before = MachineCopies::machineSnapshot(machine);

        QString out;
        QString err;
        const int code = asNobody ? dovractlAsNobody(machine, verb, &out, &err)
                                  : MachineCopies::dovractl(machine, verb, &out, &err);
        QCOMPARE(code, 1);
        QCOMPARE(err, u"dovractl: cannot read "_qs + folder + u": "_qs + reason + u'\n');
        QCOMPARE(out, QString());
        QCOMPARE(MachineCopies::machineSnapshot(machine), before);
    }

    // A machine without Apps/ has no apps: nothing to list, nothing to launch.
    void aMissingAppsFolderHoldsNoApps()
    {
        const QString machine = m_copies.copy(u"no-apps"_qs);
        QVERIFY(QDir(machine + u"/Apps"_qs).removeRecursively());
        QString out;
        QString err;
        QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"list"_qs}, &out, &err), 0);
        QCOMPARE(out + err, QString());
        QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"launch"_qs, u"com.meetly.client"_qs}, &out, &err), 1);
        QCOMPARE(err, u"dovractl: 'com.meetly.client' is not installed\n"_qs);
    }

    // A folder its owner cannot list may hold anything: it is not taken for an empty one to seed.
    void aFolderThatCannotBeListedIsNotSeeded()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
            QSKIP("no other user to run as without the superuser and setpriv");
        const QString folder = m_copies.folder() + u"/locked"_qs;
        QVERIFY(QDir().mkdir(folder));
        QFile notes(folder + u"/notes.txt"_qs);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QVERIFY(handToNobody(m_copies.folder(), folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0300), 0);

        QString out;
        QString err;
        QCOMPARE(dovractlAsNobody(folder, {u"seed"_qs, u"--empty"_qs}, &out, &err), 1);
        QCOMPARE(err, u"dovractl: cannot read "_qs + folder + u": "_qs + QString::fromLocal8Bit(std::strerror(EACCES)) + u'\n');
        QCOMPARE(MachineCopies::entries(folder), QStringList{u"notes.txt"_qs});
    }

    // What the toolkit itself warns of (a journal it cannot watch) is no line of a verb: a verb
    // that succeeds says nothing on its error output.
    void aVerbThatSucceedsSaysNothingOfTheToolkit()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
            QSKIP("no other user to run as without the superuser and setpriv");
        const QString machine = m_copies.copy(u"unwatched"_qs);
        QVERIFY(handToNobody(m_copies.folder(), machine));
        // Its owner may append to it, not read it: it cannot be watched.
        QCOMPARE(::chmod(QFile::encodeName(machine + u"/notifications/system.journal"_qs).constData(), 0200), 0);
        QString out;
        QString err;
        QCOMPARE(dovractlAsNobody(machine, {u"user"_qs, u"list"_qs}, &out, &err), 0);
        QVERIFY(out.contains(u"morgan"_qs));
        QCOMPARE(err, QString());
    }
};

QTEST_GUILESS_MAIN(TestMachineFolders)
#include "tst_MachineFolders.moc"
