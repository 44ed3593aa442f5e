// What a store refuses to change, with one line and nothing changed: a value of another kind where
// the change would write, a file that is not a regular file of the machine (a named pipe, a
// device, a link out of the machine, a linked folder, a file too large), and a machine of a format
// this simulation does not know.

#include "FileBytes.h"
#include "LogCapture.h"
#include "MachineCopies.h"
#include "MachineLayout.h"
#include "TestShards.h"

#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedLocationAccessRecorder.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// Refused with one line that says each of the texts (the file, the reason).
void expectRefused(const QString& machine, const QStringList& verb, const QStringList& said)
{
    QString err;
    QCOMPARE(MachineCopies::dovractl(machine, verb, nullptr, &err), 1);
    QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
    for (const QString& text : said)
        QVERIFY2(err.contains(text), qPrintable(err));
}

} // namespace

class TestStateFileRefusals : public MachineCopiesTest {
    Q_OBJECT

private slots:
    // A change that would put a value of its own kind where the file holds another refuses.
    void aValueOfAnotherKindIsNotReplaced_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("said");  // what the line says of the value
        QTest::newRow("accounts a dictionary")
            << u"accounts.plist"_qs
            << plist("<dict><key>Accounts</key><dict><key>Name</key><string>morgan.lee@example.org</string></dict></dict>")
            << QStringList{u"account"_qs, u"add"_qs, u"zed@example.org"_qs} << u"Accounts is a dictionary, not an array"_qs;
        QTest::newRow("an account's devices a text")
            << u"accounts.plist"_qs
            << plist("<dict><key>Accounts</key><array><dict><key>Name</key><string>morgan.lee@example.org</string>"
                     "<key>Devices</key><string>Telvos</string></dict></array></dict>")
            << QStringList{u"account"_qs, u"device"_qs, u"add"_qs, u"morgan.lee@example.org"_qs, u"S1"_qs, u"Dovra"_qs, u"15"_qs}
            << u"Accounts/0/Devices is a string, not an array"_qs;
        QTest::newRow("picker log a dictionary")
            << u"photospicker.plist"_qs << plist("<dict><key>Presentations</key><dict><key>client</key><string>a</string></dict></dict>")
            << QStringList{u"photos"_qs, u"picker"_qs, u"add"_qs, u"com.orvane.Notiva"_qs} << u"Presentations is a dictionary"_qs;
        QTest::newRow("a user's sign-in flags a text")
            << u"userauthentication.plist"_qs << plist("<dict><key>sam</key><string>token</string></dict>")
            << QStringList{u"user"_qs, u"set"_qs, u"sam"_qs, u"token-auth"_qs, u"on"_qs} << u"sam is a string, not a dictionary"_qs;
        QTest::newRow("an override a text")
            << u"overrides.plist"_qs << plist("<dict><key>com.orvane.x</key><string>on</string></dict>")
            << QStringList{u"override"_qs, u"set"_qs, u"com.orvane.x"_qs, u"off"_qs} << u"com.orvane.x is a string"_qs;
        QTest::newRow("a right a number")
            << u"authdb.plist"_qs << plist("<dict><key>system.preferences</key><integer>1</integer></dict>")
            << QStringList{u"authdb"_qs, u"shared"_qs, u"system.preferences"_qs, u"on"_qs} << u"system.preferences is a number"_qs;
        QTest::newRow("a recorder interval a text")
            << u"locationrecorder.plist"_qs << plist("<dict><key>IntervalDays</key><string>7</string></dict>")
            << QStringList{u"location"_qs, u"recorder"_qs, u"set"_qs, u"180"_qs} << u"IntervalDays is a string"_qs;
    }
    void aValueOfAnotherKindIsNotReplaced()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, verb);
        QFETCH(QString, said);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + file;
        QVERIFY(FileBytes::write(path, bytes));

        expectRefused(machine, verb, {path, said});
        QCOMPARE(FileBytes::read(path), bytes);
    }

    // Something other than a regular file of the machine where a store keeps its state: nothing is
    // read from it, nothing is written to it or through it, and the verb says so in one line.
    void onlyRegularFilesOfTheMachineAreUsed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("verb");
        const QList<std::pair<const char*, std::pair<QString, QStringList>>> stores{
            {"accounts", {u"accounts.plist"_qs, {u"account"_qs, u"add"_qs, u"zed@example.org"_qs}}},
            {"contacts", {u"contacts.json"_qs, {u"contact"_qs, u"add"_qs, u"c9"_qs, u"Ada"_qs, u"Byron"_qs}}},
            {"extensions", {u"extensions.plist"_qs, {u"extension"_qs, u"add"_qs, u"system"_qs, u"com.a.b"_qs, u"A"_qs, u"B"_qs}}},
            // Cut to the days kept when the interval shrinks.
            {"recorded activity", {u"locationrecorder/activity.json"_qs, {u"location"_qs, u"recorder"_qs, u"set"_qs, u"7"_qs}}},
            {"notification journal", {u"notifications/system.journal"_qs, {u"notify"_qs, u"post"_qs, u"com.acme.x"_qs}}},
        };
        for (const auto& [name, store] : stores) {
            for (const QString& kind : {u"named pipe"_qs, u"link to a device"_qs, u"link out"_qs, u"too large"_qs}) {
                if (kind == u"too large"_qs && store.first.endsWith(u".journal"_qs))
                    continue;  // a journal is read a part at a time, whatever its size
                if (name == std::string_view("recorded activity") && kind == u"too large"_qs)
                    continue;  // recorded data may be far larger than a state file
                QTest::addRow("%s, %s", name, qPrintable(kind)) << store.first << kind << store.second;
            }
        }
    }
    void onlyRegularFilesOfTheMachineAreUsed()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QStringList, verb);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + file;
        const QString outside = machine + u"-outside"_qs;
        QVERIFY(QFile::copy(path, outside) || FileBytes::write(outside, "[]"));
        QFile::remove(path);
        if (kind == u"named pipe"_qs) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"link to a device"_qs) {
            QVERIFY(QFile::link(u"/dev/zero"_qs, path));
        } else if (kind == u"link out"_qs) {
            QVERIFY(QFile::link(outside, path));
        } else {
            QFile large(path);
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(9) << 20));
        }
        const QByteArray before = MachineCopies::snapshot(path);
        const QByteArray outsideBefore = MachineCopies::snapshot(outside);

        expectRefused(machine, verb, {path});
        if (file.endsWith(u"activity.json"_qs)) {
            // The pane's export refuses it too.
            Simulated::SimulatedPlatform platform(machine);
            QString error;
            QVERIFY(!platform.location().accessRecording().exportActivity(&error));
            QVERIFY2(error.contains(path), qPrintable(error));
        }
        QCOMPARE(MachineCopies::snapshot(path), before);
        QCOMPARE(MachineCopies::snapshot(outside), outsideBefore);
    }

    // A change that would make a file larger than any reader takes is refused with one line: the
    // old file stays, and everything it holds can still be read and changed.
    void aChangeNeverOutgrowsTheReadCap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QStringList>("stillWorks");
        // Laid out as the store writes it, just under the cap: one more entry goes past it.
        const auto blockList = [](int entries) {
            QJsonArray handles;
            for (int i = 0; i < entries; ++i)
                handles.append(QJsonObject{{u"kind"_qs, u"other"_qs},
                                           {u"value"_qs, QString(4000, u'x') + QString::number(i).rightJustified(5, u'0')}});
            return QJsonDocument(QJsonObject{{u"version"_qs, 1}, {u"handles"_qs, handles}, {u"contacts"_qs, QJsonArray()}})
                .toJson(QJsonDocument::Indented);
        };
        const qsizetype empty = blockList(0).size();
        const qsizetype each = blockList(2).size() - blockList(1).size();
        const QByteArray nearlyFull = blockList(int(((qint64(8) << 20) - 50 - empty) / each));
        QTest::newRow("block list") << u"blocklist.json"_qs << nearlyFull
                                    << QStringList{u"block"_qs, u"add"_qs, u"other"_qs, QString(4090, u'y')}
                                    << QStringList{u"block"_qs, u"remove"_qs, u"other"_qs, QString(4000, u'x') + u"00000"_qs};
        QTest::newRow("preference domain")
            << u"defaults/com.acme.plist"_qs
            << plist("<dict><key>Big</key><string>" + QByteArray((qint64(8) << 20) - 200, 'x') + "</string></dict>")
            << QStringList{u"pref"_qs, u"set"_qs, u"com.acme"_qs, u"More"_qs, QString(1000, u'y')}
            << QStringList{u"pref"_qs, u"delete"_qs, u"com.acme"_qs, u"Big"_qs};
    }
    void aChangeNeverOutgrowsTheReadCap()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, verb);
        QFETCH(QStringList, stillWorks);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + file;
        QVERIFY(bytes.size() < (qint64(8) << 20));
        QVERIFY(FileBytes::write(path, bytes));

        expectRefused(machine, verb, {path, u"more than the 8388608"_qs});
        QCOMPARE(FileBytes::read(path), bytes);
        QVERIFY(!MachineCopies::entries(QFileInfo(path).path()).join(u' ').contains(u'.' + QFileInfo(path).fileName() + u'.'));
        QString err;
        QVERIFY2(MachineCopies::dovractl(machine, stillWorks, nullptr, &err) == 0, qPrintable(err));
    }

    // Opening a machine to read it changes nothing in it: its mode stays, no folder is made.
    void openingAMachineChangesNothing()
    {
        const QString machine = m_copies.copy(u"opened"_qs);
        QVERIFY(QDir(machine + u"/managed"_qs).removeRecursively());
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(machine, readOnly));
        const QStringList entries = MachineCopies::entries(machine);
        for (const QStringList& verb : {QStringList{u"user"_qs, u"list"_qs}, QStringList{u"location"_qs, u"show"_qs}}) {
            QString err;
            QVERIFY2(MachineCopies::dovractl(machine, verb, nullptr, &err) == 0, qPrintable(err));
        }
        QCOMPARE(QFile::permissions(machine) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnly);
        QCOMPARE(MachineCopies::entries(machine), entries);
        QVERIFY(QFile::setPermissions(machine, readOnly | QFile::WriteOwner));
    }

    // The copy a write left behind when it was killed before its rename is removed by the next
    // change of that file; other files beside it stay.
    void leftoverCopiesGoWithTheNextChange_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("verb");
        QTest::newRow("users left over") << u"users.plist"_qs << QStringList{u"user"_qs, u"add"_qs, u"zed"_qs, u"secret"_qs};
        QTest::newRow("block list left over") << u"blocklist.json"_qs
                                              << QStringList{u"block"_qs, u"add"_qs, u"phone"_qs, u"555"_qs};
    }
    void leftoverCopiesGoWithTheNextChange()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, verb);
        const QString machine = m_copies.copyForThisRow();
        const QString leftover = machine + u"/."_qs + file + u".0badc0de"_qs;
        const QString other = machine + u"/."_qs + file + u".notacopy"_qs;
        QVERIFY(FileBytes::write(leftover, "$argon2id$left behind"));
        QVERIFY(FileBytes::write(other, "someone's"));
        QString err;
        QVERIFY2(MachineCopies::dovractl(machine, verb, nullptr, &err) == 0, qPrintable(err));
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(FileBytes::read(other), QByteArray("someone's"));
    }

    // A recorded report's size, or that a location activity was recorded, is told only of a
    // regular file of the machine.
    void reportDataIsSizedOnlyAsAFileOfTheMachine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        const QList<std::pair<QString, QStringList>> reports{
            {u"intelligencereport/report.json"_qs, {u"report"_qs, u"intelligence"_qs, u"show"_qs}},
            {u"locationrecorder/activity.json"_qs, {u"location"_qs, u"recorder"_qs, u"show"_qs}}};
        const QList<std::pair<QString, QString>> kinds{{u"folder"_qs, u"a folder, not a file"_qs},
                                                       {u"named pipe"_qs, u"a named pipe, not a file"_qs},
                                                       {u"device link"_qs, u"a symbolic link, not a file"_qs},
                                                       {u"link out"_qs, u"a symbolic link, not a file"_qs},
                                                       {u"folder linked out"_qs, u"is a symbolic link"_qs}};
        for (const auto& [file, verb] : reports) {
            for (const auto& [kind, said] : kinds)
                QTest::addRow("%s, %s", qPrintable(verb.at(0)), qPrintable(kind)) << file << verb << kind << said;
        }
    }
    void reportDataIsSizedOnlyAsAFileOfTheMachine()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, verb);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + file;
        const QString folder = QFileInfo(path).path();
        const QString name = QFileInfo(path).fileName();
        const QString outside = machine + u"-outside"_qs;
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(FileBytes::write(outside + u'/' + name, QByteArray(5000, 'x')));
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(path);
        if (kind == u"folder"_qs) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"named pipe"_qs) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"device link"_qs) {
            QVERIFY(QFile::link(u"/dev/zero"_qs, path));
        } else if (kind == u"link out"_qs) {
            QVERIFY(QFile::link(outside + u'/' + name, path));
        } else {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(outside, folder));
        }
        expectRefused(machine, verb, {path, said});
    }

    // A folder of the machine that is a link leads out of it: nothing under it is used.
    void linkedFoldersAreNotFollowed_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("file");  // what the verb would write under it
        QTest::newRow("defaults") << u"defaults"_qs << QStringList{u"pref"_qs, u"set"_qs, u"com.acme"_qs, u"Key"_qs, u"1"_qs}
                                  << u"com.acme.plist"_qs;
        QTest::newRow("notifications") << u"notifications"_qs << QStringList{u"notify"_qs, u"post"_qs, u"com.acme.x"_qs}
                                       << u"system.journal"_qs;
        // The interval is not stored while the activity it would cut is out of reach.
        QTest::newRow("recorded activity") << u"locationrecorder"_qs
                                           << QStringList{u"location"_qs, u"recorder"_qs, u"set"_qs, u"7"_qs}
                                           << u"activity.json"_qs;
    }
    void linkedFoldersAreNotFollowed()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, verb);
        QFETCH(QString, file);
        const QString machine = m_copies.copyForThisRow();
        const QString outside = machine + u"-outside"_qs;
        QVERIFY(QDir(machine).rename(folder, outside));
        QVERIFY(QFile::link(outside, machine + u'/' + folder));
        const QByteArray before = MachineCopies::snapshot(outside + u'/' + file);
        const auto machineBefore = MachineCopies::machineSnapshot(machine);

        expectRefused(machine, verb, {machine + u'/' + folder});
        QCOMPARE(MachineCopies::snapshot(outside + u'/' + file), before);
        QCOMPARE(MachineCopies::machineSnapshot(machine), machineBefore);
    }

    // An app's bundle folder that is a link out of the machine: the install is refused and
    // nothing is written where it leads.
    void aLinkedBundleFolderIsNotFollowed()
    {
        const QString machine = m_copies.copy(u"linked-bundle"_qs);
        const QString outside = machine + u"-outside"_qs;
        QVERIFY(QDir().mkpath(outside));
        const QString bundle = MachineLayout::app(u"Acme"_qs, machine);
        QVERIFY(QFile::link(outside, bundle));

        expectRefused(machine, {u"app"_qs, u"install"_qs, u"com.acme"_qs, u"Acme"_qs}, {bundle});
        QCOMPARE(MachineCopies::entries(outside), QStringList());
    }

    // The action log appends to nothing but a file of its own.
    void theActionLogIsNotFollowedOut()
    {
        const QString machine = m_copies.copy(u"action-log"_qs);
        const QString outside = machine + u"-outside"_qs;
        QVERIFY(FileBytes::write(outside, "someone's file\n"));
        QFile::remove(machine + u"/actions.log"_qs);
        QVERIFY(QFile::link(outside, machine + u"/actions.log"_qs));
        Simulated::SimulatedPlatform platform(machine);
        LogCapture log;
        platform.actions().record(u"restart"_qs);
        const QStringList said = log.messages().filter(machine + u"/actions.log: a symbolic link"_qs);
        QVERIFY2(said.size() == 1, qPrintable(log.messages().join(u'\n')));
        QCOMPARE(FileBytes::read(outside), QByteArray("someone's file\n"));
    }

    // A machine whose marker this simulation cannot read, or of another format, is opened by no
    // verb: one line says why, and nothing in it changes.
    void machinesOfAnotherFormatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("marker");  // "folder": a folder in its place
        QTest::addColumn<QString>("said");
        QTest::newRow("newer") << plist("<dict><key>version</key><integer>3</integer></dict>")
                               << u"is of version 3, newer than version 2"_qs;
        // Its apps are in a folder this simulation no longer reads.
        QTest::newRow("older") << plist("<dict><key>version</key><integer>1</integer></dict>")
                               << u"is of version 1, older than version 2"_qs;
        QTest::newRow("empty") << QByteArray() << u"machine.plist: not a property list"_qs;
        QTest::newRow("damaged") << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>vers") << u"machine.plist: not a property list"_qs;
        QTest::newRow("folder") << QByteArray("folder") << u"machine.plist: a folder, not a file"_qs;
        QTest::newRow("no version") << plist("<dict/>") << u"machine.plist holds no version"_qs;
        QTest::newRow("version a text") << plist("<dict><key>version</key><string>1</string></dict>")
                                        << u"machine.plist holds no version"_qs;
        QTest::newRow("an array") << plist("<array/>") << u"machine.plist: an array, not a dictionary"_qs;
    }
    void machinesOfAnotherFormatAreRefused()
    {
        QFETCH(QByteArray, marker);
        QFETCH(QString, said);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u"/machine.plist"_qs;
        if (marker == "folder") {
            QFile::remove(path);
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(FileBytes::write(path, marker));
        }
        const QByteArray flags = MachineCopies::snapshot(machine + u"/featureflags.plist"_qs);
        const QStringList entries = MachineCopies::entries(machine);
        for (const QStringList& verb : {QStringList{u"flag"_qs, u"set"_qs, u"SentivaPref"_qs, u"Vyndo"_qs, u"off"_qs},
                                        QStringList{u"user"_qs, u"list"_qs}, QStringList{u"seed"_qs}}) {
            QString err;
            QCOMPARE(MachineCopies::dovractl(machine, verb, nullptr, &err), 1);
            QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
            if (verb.first() != u"seed"_qs)
                QVERIFY2(err.contains(said), qPrintable(err));
        }
        QCOMPARE(MachineCopies::snapshot(machine + u"/featureflags.plist"_qs), flags);
        QCOMPARE(MachineCopies::entries(machine), entries);
    }
};

SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestStateFileRefusals)
#include "tst_StateFileRefusals.moc"
