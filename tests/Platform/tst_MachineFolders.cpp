// The folders of a machine: one that cannot be listed is said, never taken for an empty one, and
// a seed that fails leaves no folder it made.

#include "MachineCopies.h"

#include "Platform/SafeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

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

    // Apps/ that may be listed but not entered (mode 0400) shows its bundles' names, never what
    // they are: no bundle is taken for a missing one. Each verb says the bundle it could not
    // reach and why, and changes nothing.
    void anAppsFolderThatCannotBeEnteredFailsTheVerb_data()
    {
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("reached");  // the entry said, under Apps/; empty: any bundle
        QTest::newRow("list") << QStringList{u"app"_qs, u"list"_qs} << QString();
        QTest::newRow("launch") << QStringList{u"app"_qs, u"launch"_qs, u"com.meetly.client"_qs} << u"Meetly.app"_qs;
        QTest::newRow("install") << QStringList{u"app"_qs, u"install"_qs, u"com.test.fresh"_qs, u"Fresh"_qs} << u"Fresh.app"_qs;
    }
    void anAppsFolderThatCannotBeEnteredFailsTheVerb()
    {
        QFETCH(QStringList, verb);
        QFETCH(QString, reached);
        if (::geteuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
            QSKIP("no other user to run as without the superuser and setpriv");
        const QString machine = m_copies.copyForThisRow();
        const QString folder = machine + u"/Apps"_qs;
        // The index describes the folder as it is: a lookup needs no listing.
        QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"launch"_qs, u"com.meetly.client"_qs}, nullptr, nullptr), 0);
        QVERIFY(handToNobody(m_copies.folder(), machine));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0400), 0);
        const auto before = MachineCopies::machineSnapshot(machine);

        QString out;
        QString err;
        QCOMPARE(dovractlAsNobody(machine, verb, &out, &err), 1);
        const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
        QVERIFY2(err.count(u'\n') == 1 && err.endsWith(u".app: "_qs + reason + u'\n'), qPrintable(err));
        if (reached.isEmpty())
            QVERIFY2(err.startsWith(u"dovractl: cannot read "_qs + folder + u'/'), qPrintable(err));
        else
            QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.contains(u' ' + folder + u'/' + reached + u": "_qs), qPrintable(err));
        QCOMPARE(out, QString());
        QCOMPARE(MachineCopies::machineSnapshot(machine), before);
    }

    // A machine moved or copied elsewhere lists what it listed where it was seeded, its own paths
    // under its new place; and one whose consent database keeps whole paths, as machines seeded
    // before did, lists them as before. Either way a change by a listed path reaches the record
    // listed with it, and makes no other.
    void aMovedMachineListsWhatItListed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("moved") << u"moved"_qs;
        QTest::newRow("copied") << u"copied"_qs;
        QTest::newRow("seeded before") << u"seeded before"_qs;
    }
    void aMovedMachineListsWhatItListed()
    {
        QFETCH(QString, how);
        const QString machine = m_copies.copyForThisRow();
        const QList<QStringList> lists{{u"app"_qs, u"list"_qs},
                                       {u"konsa"_qs, u"list"_qs},
                                       {u"location"_qs, u"client"_qs, u"list"_qs},
                                       {u"netconfig"_qs, u"list"_qs}};
        // What a verb lists; of a location client, all but its last use (now, for one that is
        // receiving the location).
        const auto list = [](const QString& at, const QStringList& verb, QString* out) {
            const int code = MachineCopies::dovractl(at, verb, out, nullptr);
            if (verb.first() == u"location"_qs) {
                QStringList lines = out->split(u'\n');
                for (QString& line : lines)
                    line.truncate(line.lastIndexOf(u'\t'));
                *out = lines.join(u'\n');
            }
            return code;
        };
        QStringList listed;
        for (const QStringList& verb : lists) {
            QString out;
            QCOMPARE(list(machine, verb, &out), 0);
            QVERIFY2(out.contains(machine + u'/'), qPrintable(out));
            listed.append(out);
        }
        QString now = machine;
        if (how == u"seeded before"_qs) {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(machine + u"/konsa.db"_qs).constData(), &db), SQLITE_OK);
            const QByteArray whole = "UPDATE consents SET "
                                     "subject = CASE WHEN subject_type = 1 AND substr(subject, 1, 1) <> '/' THEN ?1 || subject ELSE subject END, "
                                     "attributed_path = CASE WHEN substr(attributed_path, 1, 1) <> '/' THEN ?1 || attributed_path ELSE attributed_path END";
            sqlite3_stmt* update = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, whole.constData(), -1, &update, nullptr), SQLITE_OK);
            const QByteArray root = QFile::encodeName(machine + u'/');
            sqlite3_bind_text(update, 1, root.constData(), int(root.size()), SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(update), SQLITE_DONE);
            sqlite3_finalize(update);
            QVERIFY(sqlite3_changes(db) > 0);
            sqlite3_close(db);
        } else {
            now = m_copies.folder() + u"/elsewhere-"_qs + QString::fromLatin1(QTest::currentDataTag());
            if (how == u"moved"_qs) {
                QVERIFY(QDir().rename(machine, now));
            } else {
                QProcess copy;
                copy.start(u"cp"_qs, {u"-a"_qs, machine, now});
                QVERIFY(copy.waitForFinished(60000) && copy.exitCode() == 0);
            }
        }
        for (qsizetype i = 0; i < lists.size(); ++i) {
            QString out;
            QCOMPARE(list(now, lists.at(i), &out), 0);
            QCOMPARE(out, QString(listed.at(i)).replace(machine + u'/', now + u'/'));
        }
        // The records by path, as listed: one changed, one removed.
        const QString microphone = u"kKonsaServiceMicrophone"_qs;
        const QString voxa = now + u"/Apps/Voxa Recorder.app"_qs;
        const QString accessibility = u"kKonsaServiceAccessibility"_qs;
        const QString linewright = now + u"/Apps/Linewright.app"_qs;
        QString out;
        QCOMPARE(MachineCopies::dovractl(now, {u"konsa"_qs, u"list"_qs, accessibility}, &out, nullptr), 0);
        QVERIFY2(out.contains(accessibility + u'\t' + linewright + u"\tpath\tfull\t"_qs), qPrintable(out));
        const qsizetype records = out.count(u'\n');
        QCOMPARE(MachineCopies::dovractl(now, {u"konsa"_qs, u"set"_qs, accessibility, linewright, u"none"_qs, u"--path"_qs},
                                         nullptr, nullptr),
                 0);
        QCOMPARE(MachineCopies::dovractl(now, {u"konsa"_qs, u"list"_qs, accessibility}, &out, nullptr), 0);
        QVERIFY2(out.contains(accessibility + u'\t' + linewright + u"\tpath\tnone\t"_qs) && out.count(u'\n') == records,
                 qPrintable(out));
        QCOMPARE(MachineCopies::dovractl(now, {u"konsa"_qs, u"reset"_qs, microphone, voxa, u"--path"_qs}, nullptr, nullptr), 0);
        QCOMPARE(MachineCopies::dovractl(now, {u"konsa"_qs, u"list"_qs, microphone}, &out, nullptr), 0);
        QVERIFY2(!out.contains(u"Voxa"_qs), qPrintable(out));
    }

    // A password policy its owner cannot read lets no password through: the change is refused
    // with the file and the reason, and nothing is stored.
    void aPolicyThatCannotBeReadSetsNoPassword_data()
    {
        QTest::addColumn<QStringList>("verb");
        QTest::newRow("passwd") << QStringList{u"user"_qs, u"passwd"_qs, u"sam"_qs, u"ab"_qs};
        QTest::newRow("add") << QStringList{u"user"_qs, u"add"_qs, u"zed"_qs, u"ab"_qs};
    }
    void aPolicyThatCannotBeReadSetsNoPassword()
    {
        QFETCH(QStringList, verb);
        if (::geteuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
            QSKIP("no other user to run as without the superuser and setpriv");
        const QString machine = m_copies.copyForThisRow();
        QCOMPARE(MachineCopies::dovractl(machine, {u"password-policy"_qs, u"min"_qs, u"8"_qs}, nullptr, nullptr), 0);
        QVERIFY(handToNobody(m_copies.folder(), machine));
        const QString accounts = machine + u"/accounts.plist"_qs;
        QCOMPARE(::chmod(QFile::encodeName(accounts).constData(), 0), 0);
        const auto before = MachineCopies::machineSnapshot(machine);

        QString out;
        QString err;
        QCOMPARE(dovractlAsNobody(machine, verb, &out, &err), 1);
        QCOMPARE(err, u"dovractl: cannot read "_qs + accounts + u": "_qs + QString::fromLocal8Bit(std::strerror(EACCES)) + u'\n');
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

    // A path the machine's stores cannot use is refused before anything is made: the line names
    // it (escaped) and why, no password is said (no user was made), and no folder is left.
    void aSeedIntoAPathItCannotUseMakesNothing_data()
    {
        QTest::addColumn<QString>("under");  // the machine's path under the copies' folder
        QTest::addColumn<QString>("why");
        QTest::newRow("a line break") << u"a\nb"_qs << u"its path holds a control character"_qs;
        QTest::newRow("too long for the database") << QString(250, u'd') + u'/' + QString(250, u'e') + u"/machine"_qs
                                                   << u"bytes it may have"_qs;
    }
    void aSeedIntoAPathItCannotUseMakesNothing()
    {
        QFETCH(QString, under);
        QFETCH(QString, why);
        const QString top = m_copies.folder() + u"/seed-"_qs + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString machine = top + u'/' + under;
        QProcess process;
        // Passwords are made up (and would be said) when none is given.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"ZEMVAR_DEMO_PASSWORD"_qs);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DOVRACTL_PATH), {u"--machine"_qs, machine, u"seed"_qs});
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.startsWith(u"dovractl: cannot seed a machine in "_qs + Platform::SafeText::escaped(machine) + u": "_qs)
                     && err.contains(why) && err.count(u'\n') == 1,
                 qPrintable(err));
        QVERIFY(!QFileInfo::exists(top));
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
