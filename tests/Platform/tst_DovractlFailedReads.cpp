// What dovractl says when a file it reads cannot be read: every verb that reports or decides on
// a damaged file fails with one line naming the file and changes nothing.

#include "MachineCopies.h"
#include "TestShards.h"

#include "Platform/PropertyList.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Spoils what dovractl reads, runs a verb on it and checks the exit code, the one error line and
// that nothing was written. The data methods pick the file, the value and the verb; the test
// methods prepare a machine, do the damage and start the real program. Tests that compare
// snapshots take the first one after their own preparation, so a difference can only come from the
// commands that follow. Success is expected where the tool can do without the damaged part, as
// with the app index, and for listings on a read-only mount.
const QByteArray kGarbage = "garbage\x01\x02 that is no property list";

} // namespace

class TestDovractlFailedReads : public MachineCopiesTest {
    Q_OBJECT

private slots:
    // A verb that draws on several files has a row for each of those listed, with the others left
    // intact. For encryption show these are volume.plist, recoverykeys.plist and trust.plist:
    // damage in one must fail the whole report, even though the other two can still be read.
    void damagedFileFailsTheVerb_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("verb");
        const auto row = [](const QString& file, const QString& verb) {
            // The verb is split at each space, so an argument in these rows cannot contain one.
            // The unsplit text and the file together name the row.
            QTest::addRow("%s, %s", qPrintable(verb), qPrintable(file)) << file << verb.split(u' ');
        };
        const QString diagnostics = u"defaults/com.orvane.SubmitDiagInfo.plist"_qs;
        const QString forcedDiagnostics = u"managed/com.orvane.SubmitDiagInfo.plist"_qs;
        const QString security = u"defaults/com.orvane.preference.security.plist"_qs;
        const QString menu = u"defaults/com.orvane.locationmenu.plist"_qs;
        const QString forcedMenu = u"managed/com.orvane.locationmenu.plist"_qs;

        // What the verbs report.
        for (const QString& file : {u"accessibility.plist"_qs, diagnostics, forcedDiagnostics,
                                    u"defaults/CurrentUser/com.orvane.SubmitDiagInfo.plist"_qs, u"assistant.plist"_qs,
                                    u"accounts.plist"_qs})
            row(file, u"analytics show"_qs);
        row(u"analyticsevents.plist"_qs, u"analytics events"_qs);
        row(u"photospicker.plist"_qs, u"photos picker list"_qs);
        row(u"overrides.plist"_qs, u"override list"_qs);
        row(u"assessment.plist"_qs, u"assessment show"_qs);
        row(u"escrowedkeys.plist"_qs, u"profile escrow list"_qs);
        for (const QString& file : {u"volume.plist"_qs, u"recoverykeys.plist"_qs, u"trust.plist"_qs})
            row(file, u"encryption show"_qs);
        row(u"recoverykeys.plist"_qs, u"encryption recovery list"_qs);
        // Without --user and --host the lookup must fail on damage in any of these three files.
        // The file directly under CurrentUser has a row of its own below, which asks for it with
        // both options.
        for (const QString& file : {diagnostics, forcedDiagnostics, u"defaults/CurrentUser/ThisComputer/com.orvane.SubmitDiagInfo.plist"_qs})
            row(file, u"pref get com.orvane.SubmitDiagInfo AutoSubmit"_qs);
        row(u"defaults/CurrentUser/com.orvane.SubmitDiagInfo.plist"_qs,
            u"pref get com.orvane.SubmitDiagInfo AutoSubmit --user current --host any"_qs);
        // Naming a user makes the lookup depend on users.plist, although the preference itself is
        // not stored there. The pref set row further down relies on the same.
        row(u"users.plist"_qs, u"pref get com.orvane.SubmitDiagInfo AutoSubmit --user sam"_qs);
        for (const QString& file : {menu, forcedMenu, u"location.plist"_qs})
            row(file, u"location show"_qs);
        for (const QString& file : {security, u"managed/com.orvane.preference.security.plist"_qs})
            row(file, u"pairing code"_qs);
        row(u"users.plist"_qs, u"user list"_qs);
        row(u"bookmarks.plist"_qs, u"bookmark list"_qs);
        row(u"location.plist"_qs, u"location client list"_qs);
        row(u"locationrecorder.plist"_qs, u"location recorder show"_qs);
        row(u"extensions.plist"_qs, u"extension list"_qs);
        row(u"contacts.json"_qs, u"contact list"_qs);
        // The block list depends on the contacts as well as on its own file, so damaged contacts
        // must not give a list with parts left out.
        for (const QString& file : {u"blocklist.json"_qs, u"contacts.json"_qs})
            row(file, u"block list"_qs);
        row(u"fileproviders.plist"_qs, u"fileprovider list"_qs);
        row(u"authdb.plist"_qs, u"authdb show"_qs);
        row(u"networkconfigurations.json"_qs, u"netconfig list"_qs);
        row(u"devices/OrvaneCredentialManager.plist"_qs, u"credmgr show"_qs);
        row(u"devices/OrvaneProcessorTraceDevice.plist"_qs, u"trace show"_qs);
        row(u"uniform-types.plist"_qs, u"uniform-type list"_qs);
        row(u"intelligencereport.plist"_qs, u"report intelligence show"_qs);
        row(u"hardenedmode.plist"_qs, u"bastra show"_qs);
        row(u"running.plist"_qs, u"app list"_qs);
        row(u"konsa.db"_qs, u"konsa list"_qs);

        // What the verbs decide on before they write: a forced domain they could not read is
        // never written past.
        for (const QString& file : {diagnostics, forcedDiagnostics})
            row(file, u"analytics auto-submit off"_qs);
        for (const QString& file : {menu, forcedMenu})
            row(file, u"location menubar on"_qs);
        row(security, u"pairing code 123456"_qs);
        row(u"device.plist"_qs, u"device set RegionCode KH"_qs);
        row(u"users.plist"_qs, u"user token sam on"_qs);
        row(u"users.plist"_qs, u"user set sam guest on"_qs);
        row(u"users.plist"_qs, u"pref set com.orvane.test Key 1 --user sam"_qs);
        for (const QString& file : {u"users.plist"_qs, u"defaults/com.orvane.loginwindow.plist"_qs})
            row(file, u"login autologin morgan"_qs);
    }

    void damagedFileFailsTheVerb()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, verb);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u'/' + file;
        // Some rows name a file in a folder that the copied machine may not have, such as managed.
        // Opening a file for writing creates the file but not its folder.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The same bytes serve for property lists, JSON files and the SQLite database, since they
        // are valid as none of these.
        damaged.write(kGarbage);
        damaged.close();
        // The damage is already part of this snapshot. A verb that put a fresh default file in
        // place of the garbage would be caught just like one that changed another file.
        const auto before = MachineCopies::machineSnapshot(machine);

        QString out;
        QString err;
        // The comparison is for more than 0, not for any code but 0, so a negative result does not
        // pass as a reported error.
        QVERIFY2(MachineCopies::dovractl(machine, verb, &out, &err) > 0, qPrintable(out + err));
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(path), qPrintable(err));
        // Nothing of a report that could not be read whole.
        QCOMPARE(out, QString());
        QCOMPARE(MachineCopies::machineSnapshot(machine), before);
    }

    // A value of another kind than its key holds is not read as if it were one ("yes" is no
    // Boolean true, a dictionary of groups no list): every verb that prints it, or decides a
    // change on it, fails with one line naming the file and the key, prints nothing and changes
    // nothing.
    void valueOfTheWrongKindFailsTheVerb_data()
    {
        // A command that runs before the value is planted, for rows whose key path needs an entry
        // that the machine does not hold from the start.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("keyPath");  // a number indexes a list
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("verb");
        const auto row = [](const QString& file, const QString& keyPath, const QVariant& value, const QString& verb,
                            const QString& before = {}) {
            // A row without a first command must pass an empty list. Splitting its empty text
            // would give a list with one empty argument, which the test would then run as a
            // command.
            QTest::addRow("%s, %s", qPrintable(verb), qPrintable(keyPath))
                << (before.isEmpty() ? QStringList() : before.split(u' ')) << file << keyPath.split(u'.') << value
                << verb.split(u' ');
        };
        const QString yes = u"yes"_qs;
        row(u"volume.plist"_qs, u"EncryptionEnabled"_qs, yes, u"encryption show"_qs);
        row(u"users.plist"_qs, u"users.0.groups"_qs, QVariantMap{{u"admin"_qs, true}}, u"user list"_qs);
        row(u"users.plist"_qs, u"users.0.secureToken"_qs, yes, u"user list"_qs);
        row(u"managed/com.orvane.SubmitDiagInfo.plist"_qs, u"AutoSubmit"_qs, u"off"_qs, u"analytics show"_qs);
        row(u"defaults/com.orvane.SubmitDiagInfo.plist"_qs, u"AppDeveloperSubmit"_qs, yes, u"analytics show"_qs);
        row(u"authdb.plist"_qs, u"system.preferences.shared"_qs, yes, u"authdb show"_qs);
        row(u"fileproviders.plist"_qs, u"Domains.com.orvane.Nimbara.drive"_qs, QVariantList{1}, u"fileprovider list"_qs);
        // The picker is used once first so that Presentations has an entry 0. The put function
        // below does not lengthen a list: it returns false for an index past the end, and the row
        // would fail before its verb runs.
        row(u"photospicker.plist"_qs, u"Presentations.0.usesOptions"_qs, yes, u"photos picker list"_qs,
            u"photos picker add com.orvane.Notes"_qs);
        row(u"devices/OrvaneProcessorTraceDevice.plist"_qs, u"Registered"_qs, yes, u"trace show"_qs);
        row(u"devices/OrvaneProcessorTraceDevice.plist"_qs, u"BufferSize"_qs, u"big"_qs, u"trace show"_qs);
        row(u"hardenedmode.plist"_qs, u"Enabled"_qs, yes, u"bastra show"_qs);
        row(u"devices/OrvaneCredentialManager.plist"_qs, u"Registered"_qs, yes, u"credmgr show"_qs);
        row(u"devices/OrvaneCredentialManager.plist"_qs, u"Status"_qs, u"ok"_qs, u"credmgr show"_qs);
        row(u"intelligencereport.plist"_qs, u"Eligible"_qs, yes, u"report intelligence show"_qs);
        // QVariant would convert the text "180" to the number 180 without complaint, so only a
        // check of the stored type can refuse it. The same goes for the class "1", the uid "3002"
        // and the pid "500" below.
        row(u"locationrecorder.plist"_qs, u"IntervalDays"_qs, u"180"_qs, u"location recorder show"_qs);
        // Values once printed as a default or converted.
        const QString accounts = u"accounts.plist"_qs;
        row(accounts, u"Accounts"_qs, QVariantMap{{u"nimbus"_qs, true}}, u"analytics show"_qs);
        row(accounts, u"Accounts.0"_qs, QVariantList{u"nimbus"_qs}, u"analytics show"_qs);
        row(accounts, u"Accounts.0.Type"_qs, 5, u"analytics show"_qs);
        row(accounts, u"Accounts.0.Properties"_qs, QVariantList{true}, u"analytics show"_qs);
        row(accounts, u"Accounts.0.Configuration"_qs, u"on"_qs, u"analytics show"_qs);
        row(accounts, u"Accounts.0.Configuration.com.orvane.yendo.config.privacy.nimbra.data"_qs, 1, u"analytics show"_qs);
        row(u"assistant.plist"_qs, u"DataSharingStatus"_qs, u"1"_qs, u"analytics show"_qs, u"analytics voice-status 1"_qs);
        row(u"location.plist"_qs, u"Clients.com.ledgerly.finance"_qs, QVariantList{true}, u"location client list"_qs);
        row(u"location.plist"_qs, u"Clients.com.chatterly.desktop.BundlePath"_qs, 5, u"location client list"_qs);
        row(u"location.plist"_qs, u"Clients.com.chatterly.desktop.EntityClass"_qs, u"1"_qs, u"location client list"_qs);
        row(u"location.plist"_qs, u"Clients.com.chatterly.desktop.Whitelisted"_qs, yes, u"location client list"_qs);
        row(u"defaults/com.orvane.locationmenu.plist"_qs, u"ShowSystemServices"_qs, u"no"_qs, u"location show"_qs);
        row(u"intelligencereport.plist"_qs, u"Duration"_qs, u"long"_qs, u"report intelligence show"_qs);
        for (const QString& key : {u"name"_qs, u"fullName"_qs, u"uuid"_qs, u"passwordHash"_qs})
            row(u"users.plist"_qs, u"users.0."_qs + key, 5, u"user list"_qs);
        row(u"users.plist"_qs, u"users.1.uid"_qs, u"3002"_qs, u"user list"_qs);
        for (const QString& verb : {u"app list"_qs, u"app launch com.meetly.client"_qs}) {
            // The root of running.plist is a list, so the path begins with an index. Launching an
            // app has to refuse the value just as listing does, since it would otherwise write the
            // list back.
            row(u"running.plist"_qs, u"0.pid"_qs, u"500"_qs, verb);
            row(u"running.plist"_qs, u"0.bundleIdentifier"_qs, 5, verb);
        }
        row(u"Apps/Meetly.app/About.plist"_qs, u"Identifier"_qs, 5, u"app list"_qs);
        row(u"devices/OrvaneProcessorTraceDevice.plist"_qs, u"DeviceCapabilities"_qs, QVariantList{1}, u"trace show"_qs);
        row(u"devices/OrvaneProcessorTraceDevice.plist"_qs, u"AllocatedBufferSize"_qs, u"big"_qs, u"trace show"_qs);
        row(u"photospicker.plist"_qs, u"Presentations.0.date"_qs, u"yesterday"_qs, u"photos picker list"_qs,
            u"photos picker add com.orvane.Notes"_qs);
        // Values once printed as missing.
        row(u"location.plist"_qs, u"Clients.com.orvane.Fotalia.ReceivingLocationInformationTimeStopped"_qs,
            u"an hour ago"_qs, u"location client list"_qs);
        for (const QString& verb : {u"encryption show"_qs, u"encryption recovery list"_qs})
            row(u"recoverykeys.plist"_qs, u"personal"_qs, 5, verb);
        // Values that decide a change: nothing is written, as the line says.
        const QString cost = u"PasswordHashCost"_qs;
        // Here the integer 5 is the wrong kind. The cost stands in accounts.plist and the users in
        // users.plist, so a password change has to read the first before it writes the second.
        row(accounts, cost, 5, u"user passwd sam Brand-New-77"_qs);
        row(accounts, cost, 5, u"user add zed Brand-New-77"_qs);
        row(accounts, u"PasswordPolicy.MinLength"_qs, u"eight"_qs, u"password-policy digit on"_qs);
        row(u"users.plist"_qs, u"users.1.uid"_qs, u"3002"_qs, u"user add zed --no-password"_qs);
        // The verb sets the token, but the damaged value is hidden. A wrong kind in a field that
        // the verb does not set must stop it as well.
        row(u"users.plist"_qs, u"users.1.hidden"_qs, yes, u"user token sam on"_qs);
        row(u"users.plist"_qs, u"users.1.groups"_qs, QVariantMap{{u"admin"_qs, true}}, u"user set sam guest on"_qs);
        row(u"users.plist"_qs, u"users.1.secureToken"_qs, yes, u"login autologin sam"_qs);
        // Adding a contact and blocking one both depend on the device's RegionCode. With a number
        // or a list in its place, neither contacts.json nor blocklist.json may be written.
        row(u"device.plist"_qs, u"RegionCode"_qs, 5, u"contact add c9 Ada Byron"_qs);
        row(u"device.plist"_qs, u"RegionCode"_qs, QVariantList{u"US"_qs},
            u"block add contact 0C5E2A61-7D3B-4F0A-9B1E-2F6A8C4D1E01"_qs);
    }

    // Plants the value by reading the file, replacing what the key path leads to and writing it
    // back. The file stays a valid property list, so the verb gets past parsing and has to notice
    // the type of the one value; damagedFileFailsTheVerb covers files that do not parse at all.
    void valueOfTheWrongKindFailsTheVerb()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, file);
        QFETCH(QStringList, keyPath);
        QFETCH(QVariant, value);
        QFETCH(QStringList, verb);
        const QString machine = m_copies.copyForThisRow();
        QString out;
        QString err;
        if (!before.isEmpty())
            QCOMPARE(MachineCopies::dovractl(machine, before, &out, &err), 0);
        // The key's dotted path is taken whole where a dictionary holds it (keys with dots).
        const std::function<bool(QVariant&, QStringList)> put = [&](QVariant& at, QStringList rest) {
            // The path is used up, so at is the place it led to and takes the value, whatever was
            // there before.
            if (rest.isEmpty()) {
                at = value;
                return true;
            }
            if (at.typeId() == QMetaType::QVariantList) {
                QVariantList list = at.toList();
                // Under a list the next part of the path must be a number: toLongLong() returns 0
                // for other text, and a mistyped index would quietly change the first entry.
                const qsizetype index = rest.takeFirst().toLongLong();
                if (index >= list.size() || !put(list[index], rest))
                    return false;
                // The list is a copy taken out of the variant, so without this assignment the
                // change would be lost. The map below is put back for the same reason.
                at = list;
                return true;
            }
            QVariantMap map = at.toMap();
            // The longest run of parts is tried first. With com.chatterly.desktop.EntityClass left
            // under Clients, all four parts joined are no key, but the first three are, and the
            // call goes on inside that client with EntityClass. Starting with the shortest would
            // take com for a key and build a new dictionary there.
            for (qsizetype taken = rest.size(); taken > 0; --taken) {
                const QString key = rest.mid(0, taken).join(u'.');
                // When no longer key matches, the first part alone is used and created if missing,
                // which is how a value gets into a new file. A dotted key that the file does not
                // hold would therefore become nested dictionaries, one for each part.
                if (map.contains(key) || taken == 1) {
                    if (!put(map[key], rest.mid(taken)))
                        return false;
                    at = map;
                    return true;
                }
            }
            return false;
        };
        const QString path = machine + u'/' + file;
        // A file that does not exist yet starts as an empty dictionary, so a row can name one the
        // copy lacks.
        QVariant root = QFileInfo::exists(path) ? Platform::PropertyList::readFile(path) : QVariant(QVariantMap());
        QVERIFY(put(root, keyPath));
        QVERIFY(Platform::PropertyList::writeFile(path, root));
        const auto unchanged = MachineCopies::machineSnapshot(machine);

        QVERIFY2(MachineCopies::dovractl(machine, verb, &out, &err) > 0, qPrintable(out + err));
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        // Only the last part of the path is looked for, as the parts alone do not tell where a
        // dotted key begins: for system.preferences.shared that is "shared".
        QVERIFY2(err.contains(path) && err.contains(keyPath.last()), qPrintable(err));
        QCOMPARE(out, QString());
        // Nothing written back over the value, nor anything else.
        QCOMPARE(MachineCopies::machineSnapshot(machine), unchanged);
    }

    // An index of the apps holding a value of another kind is damaged: it is left as it is, and
    // the apps are found by reading their bundles.
    void appIndexOfAnotherShapeIsNotUsed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("an entry a number") << u"applications"_qs
                                           << QVariant(QVariantMap{{u"com.meetly.client"_qs, 5}});
        QTest::newRow("the entries a list") << u"applications"_qs << QVariant(QVariantList{u"Meetly.app"_qs});
        QTest::newRow("a problem a dictionary") << u"problems"_qs << QVariant(QVariantList{QVariantMap()});
    }
    void appIndexOfAnotherShapeIsNotUsed()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QString machine = m_copies.copyForThisRow();
        const QString path = machine + u"/applications.plist"_qs;
        QVariantMap index = Platform::PropertyList::readFile(path).toMap();
        // This makes sure that the copy came with an index. Without one the insert would build a
        // file holding a single key, and the test would no longer be about a complete index with
        // one bad value.
        QVERIFY(index.contains(u"stamp"_qs));
        index.insert(key, value);
        QVERIFY(Platform::PropertyList::writeFile(path, index));
        // Only the index is compared, not the whole machine, because the launch is meant to change
        // something: the list has to show the app as running afterwards.
        const QByteArray before = MachineCopies::snapshot(path);

        QString out;
        QString err;
        QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"launch"_qs, u"com.meetly.client"_qs}, &out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(MachineCopies::dovractl(machine, {u"app"_qs, u"list"_qs}, &out, &err), 0);
        // The line can only be right if the app was found without the planted index: in the first
        // row its entry is the number 5, which holds no path.
        QVERIFY2(out.contains(u"com.meetly.client\t"_qs + machine + u"/Apps/Meetly.app\trunning\n"_qs), qPrintable(out));
        QCOMPARE(MachineCopies::snapshot(path), before);
    }

    // A machine directory the caller cannot reach is said as such, with the system's reason,
    // never as a directory without a machine.
    void unreachableMachineDirectory_data()
    {
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<bool>("locked");  // else: under a file
        QTest::addColumn<int>("reason");
        for (const QString& verb : {u"user list"_qs, u"seed"_qs}) {
            QTest::addRow("%s, no permission", qPrintable(verb)) << verb.split(u' ') << true << EACCES;
            QTest::addRow("%s, under a file", qPrintable(verb)) << verb.split(u' ') << false << ENOTDIR;
        }
    }
    void unreachableMachineDirectory()
    {
        QFETCH(QStringList, verb);
        QFETCH(bool, locked);
        QFETCH(int, reason);
        QTemporaryDir base;
        QString machine;
        // The program comes first in this list, so that a wrapper can be put in front of it; the
        // start below takes the first item as the program and the rest as its arguments.
        QStringList command{QStringLiteral(DOVRACTL_PATH)};
        if (locked) {
            machine = base.filePath(u"locked"_qs);
            QVERIFY(QDir().mkdir(machine));
            // A QTemporaryDir is open to its owner alone. Another user has to be able to pass
            // through it, or the refusal would come from this folder and not from the locked one
            // inside.
            QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadOther | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(machine, {}));
            // Nothing is locked for the superuser: run as nobody.
            if (::geteuid() == 0) {
                if (QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
                    QSKIP("running as the superuser without setpriv");
                // The groups are cleared along with the change of user and group, so the process
                // keeps none of the superuser's supplementary groups.
                command = QStringList{u"setpriv"_qs, u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs} + command;
            }
        } else {
            QFile file(base.filePath(u"file"_qs));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The path leads through a regular file, so the system answers ENOTDIR. A name that
            // was merely missing would give ENOENT, which is a different case.
            machine = file.fileName() + u"/machine"_qs;
        }
        QProcess process;
        process.start(command.first(), command.mid(1) + QStringList{u"--machine"_qs, machine} + verb);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(machine) && err.contains(QString::fromLocal8Bit(std::strerror(reason))), qPrintable(err));
        // Gives the owner access again so that the temporary folder can be removed with its
        // contents. In the rows under a file there is no such directory and the call fails, which
        // the second half of the condition allows.
        QVERIFY(QFile::setPermissions(machine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || !locked);
    }

    // An account stored as another kind than the file holds is not taken for a missing one: the
    // verb that looks it up by name fails saying which entry it is and what kind it is.
    void accountOfAnotherKindIsSaid_data()
    {
        QTest::addColumn<QVariant>("entry");
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("said");
        // The %1 stands for the position of the entry, counted from 1. It is filled in by the
        // test, since it depends on how many accounts the copied machine has.
        QTest::newRow("entry a text") << QVariant(u"nimbus"_qs) << QStringList{u"account"_qs, u"remove"_qs, u"nimbus"_qs}
                                      << u"account %1 of Accounts is a text, not a dictionary"_qs;
        QTest::newRow("name a number") << QVariant(QVariantMap{{u"Name"_qs, 42}})
                                       << QStringList{u"account"_qs, u"terms"_qs, u"42"_qs, u"on"_qs}
                                       << u"the Name of account %1 of Accounts is an integer, not a text"_qs;
        QTest::newRow("no name") << QVariant(QVariantMap{{u"Type"_qs, u"mail"_qs}})
                                 << QStringList{u"account"_qs, u"device"_qs, u"clear"_qs, u"nimbus"_qs}
                                 << u"account %1 of Accounts has no Name"_qs;
        // Accounts itself of another kind, for every verb that looks an account up by name.
        const QVariant all(QVariantMap{{u"kept"_qs, QVariantMap{{u"Name"_qs, u"kept"_qs}}}});
        // The dictionary holds an account named kept, both as key and as Name. A verb that simply
        // went through its values would find it and carry on; each of these has to refuse the
        // container first.
        const QList<QStringList> byName{{u"account"_qs, u"config"_qs, u"kept"_qs, u"1"_qs},
                                        {u"account"_qs, u"remove"_qs, u"kept"_qs},
                                        {u"account"_qs, u"terms"_qs, u"kept"_qs, u"on"_qs},
                                        {u"account"_qs, u"device"_qs, u"add"_qs, u"kept"_qs, u"-"_qs, u"DovraOS"_qs, u"15"_qs},
                                        {u"account"_qs, u"device"_qs, u"clear"_qs, u"kept"_qs}};
        for (const QStringList& verb : byName)
            QTest::addRow("Accounts a dictionary, %s", qPrintable(verb.mid(0, 3).join(u' ')))
                << all << verb << u"Accounts is a dictionary, not an array"_qs;
    }
    void accountOfAnotherKindIsSaid()
    {
        QFETCH(QVariant, entry);
        QFETCH(QStringList, verb);
        QFETCH(QString, said);
        const QString machine = m_copies.copyForThisRow();
        QString out;
        QString err;
        // A sound account goes in ahead of the damaged entry, so the last check can show that it
        // is still found with the bad one beside it.
        QCOMPARE(MachineCopies::dovractl(machine, {u"account"_qs, u"add"_qs, u"kept"_qs}, &out, &err), 0);
        const QString path = machine + u"/accounts.plist"_qs;
        QVariantMap root = Platform::PropertyList::readFile(path).toMap();
        QVariantList accounts = root.value(u"Accounts"_qs).toList();
        accounts.append(entry);
        // The row's name decides whether the entry replaces the whole Accounts value or is
        // appended to it. Rows of the first kind must keep this beginning, or their dictionary
        // would become just one more account.
        const bool whole = QByteArray(QTest::currentDataTag()).startsWith("Accounts a dictionary");
        root.insert(u"Accounts"_qs, whole ? entry : QVariant(accounts));
        QVERIFY(Platform::PropertyList::writeFile(path, root));
        const auto before = MachineCopies::machineSnapshot(machine);

        QCOMPARE(MachineCopies::dovractl(machine, verb, &out, &err), 1);
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        // The size is taken after the append, so it is the position of the last entry: with one
        // account on the copy and kept added, the damaged one is account 3. The text for a
        // replaced Accounts has no placeholder and is compared as it is.
        QVERIFY2(err.contains(path) && err.trimmed().endsWith(whole ? said : said.arg(accounts.size())), qPrintable(err));
        QCOMPARE(MachineCopies::machineSnapshot(machine), before);
        // The accounts that can be named still are.
        if (!whole)
            QCOMPARE(MachineCopies::dovractl(machine, {u"account"_qs, u"terms"_qs, u"kept"_qs, u"on"_qs}, &out, &err), 0);
    }

    // On a file system mounted read-only the consent records still read; a change fails with one
    // line naming the file and the system's reason, and the file stays as it was.
    void changesOnAReadOnlyFileSystem_data()
    {
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("list") << QStringList{u"konsa"_qs, u"list"_qs} << 0 << QString() << QString();
        QTest::newRow("list a service") << QStringList{u"konsa"_qs, u"list"_qs, u"kKonsaServiceCamera"_qs} << 0 << QString()
                                        << QString();
        // The reason is only the word "read", which fits SQLite's own wording for a read-only
        // database. The next row can ask for the system's full text for EROFS, since a plain file
        // is written there.
        QTest::newRow("set") << QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.pixo.viewer"_qs, u"full"_qs}
                             << 1 << u"/konsa.db"_qs << u"read"_qs;
        QTest::newRow("state file") << QStringList{u"bookmark"_qs, u"add"_qs, u"com.pixo.viewer"_qs, u"/tmp"_qs} << 1
                                    << u"/bookmarks.plist"_qs << QString::fromLocal8Bit(std::strerror(EROFS));
    }
    void changesOnAReadOnlyFileSystem()
    {
        QFETCH(QStringList, verb);
        QFETCH(int, exitCode);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // A private mount of the machine's folder, remounted read-only, for the one command.
        if (::geteuid() != 0 || QStandardPaths::findExecutable(u"unshare"_qs).isEmpty())
            QSKIP("no private read-only mount without the superuser and unshare");
        const QString machine = m_copies.copyForThisRow();
        QString out;
        QString err;
        // The listing on the writable machine is the yardstick for the read-only one. It runs
        // before the snapshot, so anything that a plain listing might write is already included.
        QCOMPARE(MachineCopies::dovractl(machine, {u"konsa"_qs, u"list"_qs}, &out, &err), 0);
        const QString listed = out;
        QVERIFY(!listed.isEmpty());
        const auto before = MachineCopies::machineSnapshot(machine);
        // Runs dovractl once inside the read-only mount and leaves its output in out and err. It
        // returns -1 after a timeout or a crash, which matches no exit code that the rows expect.
        const auto run = [&](const QStringList& args) {
            QProcess process;
            // A bind mount of the folder onto itself makes it a mount point, and a second step is
            // needed to turn that read-only. In the script $1 is the machine; after the shift,
            // "$@" is dovractl with its arguments. The mount belongs to the namespace that unshare
            // makes and goes away with the command, so the folder stays writable for this test.
            process.start(u"unshare"_qs, QStringList{u"--mount"_qs, u"sh"_qs, u"-c"_qs,
                                                     u"mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\""_qs,
                                                     u"sh"_qs, machine, QStringLiteral(DOVRACTL_PATH), u"--machine"_qs, machine}
                                             + args);
            if (!process.waitForFinished(60000))
                return -1;
            out = QString::fromUtf8(process.readAllStandardOutput());
            err = QString::fromUtf8(process.readAllStandardError());
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        // A plain read tries the mount out first. The test is skipped only if that fails with a
        // message about mounting; after another failure it goes on, and the checks below report
        // it.
        if (run({u"user"_qs, u"list"_qs}) != 0 && err.contains(u"mount"_qs))
            QSKIP("no read-only mount here");

        QCOMPARE(run(verb), exitCode);
        if (exitCode == 0) {
            QVERIFY2(err.isEmpty(), qPrintable(err));
            // Two words are the full list, which must equal the one taken before. The listing of
            // one service has no such yardstick, so it must name that service or be empty.
            if (verb.size() == 2)
                QCOMPARE(out, listed);
            else
                QVERIFY2(out.contains(u"kKonsaServiceCamera"_qs) || out.isEmpty(), qPrintable(out));
        } else {
            // The file's full path is expected, not just its name, and the reason has to stand in
            // the same single line.
            QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
            QVERIFY2(err.contains(machine + file) && err.contains(reason), qPrintable(err));
        }
        QCOMPARE(MachineCopies::machineSnapshot(machine), before);
    }
};

SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestDovractlFailedReads)
#include "tst_DovractlFailedReads.moc"
