/*
 * Checks that the services of a simulated machine agree whether they are used in this process,
 * through the Platform functions, or from outside, through dovractl on the same directory. A test
 * that needs a machine builds its own, and builds it first, because the Platform functions answer
 * from the machine that stands. Notifications are queued, so tests wait for them, and timers run
 * only when the test advances the clock. The tests of seeding work on a bare temporary directory
 * and start dovractl themselves.
 */
#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Defaults.h"
#include "Platform/FeatureFlagService.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Platform/Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// There is no shared machine and no init() here: each function makes its machine as a local, so it
// can choose the content, and the machine outlives the contexts and references declared after it.
class TestSimulatedPlatform : public QObject {
    Q_OBJECT

private slots:
    // A forced value covers the stored one without replacing it: 3 is stored, false is forced over
    // it, and releasing it brings the 3 back.
    void forcedValueWinsAndRelease()
    {
        TestMachine machine;
        auto& defaults = Platform::defaults();
        QVERIFY(defaults.setValue(u"com.orvane.test"_qs, u"Key"_qs, 3));
        QCOMPARE(defaults.value(u"com.orvane.test"_qs, u"Key"_qs), QVariant(qint64(3)));
        QVERIFY(!defaults.isForced(u"com.orvane.test"_qs, u"Key"_qs));

        QCOMPARE(machine.dovractl({u"pref"_qs, u"force"_qs, u"com.orvane.test"_qs, u"Key"_qs, u"false"_qs}), 0);
        QVERIFY(defaults.isForced(u"com.orvane.test"_qs, u"Key"_qs));
        QCOMPARE(defaults.value(u"com.orvane.test"_qs, u"Key"_qs), QVariant(false));

        QCOMPARE(machine.dovractl({u"pref"_qs, u"unforce"_qs, u"com.orvane.test"_qs, u"Key"_qs}), 0);
        QCOMPARE(defaults.value(u"com.orvane.test"_qs, u"Key"_qs), QVariant(qint64(3)));

        // The write of 4 fails, and the next read has to give 3: a value that was not stored must
        // not be answered from memory either.
        machine.platform().defaults().failNextWrite();
        QVERIFY(!defaults.setValue(u"com.orvane.test"_qs, u"Key"_qs, 4));
        QCOMPARE(defaults.value(u"com.orvane.test"_qs, u"Key"_qs), QVariant(qint64(3)));
    }

    // The domain is accepted, not refused, but its name must not work as a path. It still has to
    // be found again under the name it was given.
    void domainCannotEscapeItsFolder()
    {
        TestMachine machine;
        QVERIFY(Platform::defaults().setValue(u"../../escape"_qs, u"k"_qs, 1));
        // Taken as a path from the machine's defaults folder, ../../escape would land beside the
        // machine's directory, which is where this looks.
        QVERIFY(!QFile::exists(machine.path() + u"/../escape.plist"_qs));
        QCOMPARE(Platform::defaults().value(u"../../escape"_qs, u"k"_qs), QVariant(qint64(1)));
    }

    // Domains that differ only in characters a file name does not take as they are keep their
    // values apart: each has a file of its own.
    void domainsKeepTheirValuesApart()
    {
        TestMachine machine;
        // Chosen to collide under simple naming. Putting an underscore for a slash, colon or space
        // makes the first, second and fifth equal to the third; percent-encoding the colon of the
        // second gives the fourth; guarding a leading dot with an underscore turns ".x" into
        // "_.x".
        const QStringList domains{u"com.example/x"_qs, u"com.example:x"_qs, u"com.example_x"_qs, u"com.example%3Ax"_qs,
                                  u"com.example x"_qs, u"com.exämple.x"_qs, u".x"_qs, u"_.x"_qs};
        const auto domainFiles = [&](const QString& folder) {
            // Hidden files are counted too, so a file whose name begins with a dot is not missed.
            return QDir(machine.path() + folder).entryList({u"*.plist"_qs}, QDir::Files | QDir::Hidden).size();
        };
        // The machine may have domain files from its seeding, so the check at the end is on the
        // growth and not on the total.
        const qsizetype stored = domainFiles(u"/defaults"_qs);
        const qsizetype forced = domainFiles(u"/managed"_qs);
        for (qsizetype i = 0; i < domains.size(); ++i) {
            // The value is the domain's own index, so two domains that share a file show up as a
            // wrong number.
            QCOMPARE(machine.dovractl({u"pref"_qs, u"set"_qs, domains.at(i), u"Key"_qs, QString::number(i)}), 0);
            QCOMPARE(machine.dovractl({u"pref"_qs, u"force"_qs, domains.at(i), u"Key"_qs, QString::number(i)}), 0);
        }
        // Reading waits until all eight are written. Read back one at a time, an earlier value
        // overwritten by a later domain would go unnoticed.
        for (qsizetype i = 0; i < domains.size(); ++i) {
            QString out;
            QCOMPARE(machine.dovractl({u"pref"_qs, u"get"_qs, domains.at(i), u"Key"_qs}, &out), 0);
            QCOMPARE(out, QString::number(i) + u'\n');
            QCOMPARE(Platform::defaults().value(domains.at(i), u"Key"_qs, Platform::Defaults::Scope{}), QVariant(qint64(i)));
            QCOMPARE(Platform::defaults().value(domains.at(i), u"Key"_qs), QVariant(qint64(i)));
        }
        // Eight new files in each folder: none shared, and none made beyond one a domain.
        QCOMPARE(domainFiles(u"/defaults"_qs), stored + domains.size());
        QCOMPARE(domainFiles(u"/managed"_qs), forced + domains.size());
    }

    // A removal that removes nothing writes nothing: no domain file, and no folder of a scope,
    // is made for it.
    void aRemovalOfNothingWritesNothing_data()
    {
        // The folder is the one the row's verb would write to if it wrote.
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("folder");
        QTest::newRow("unforce") << QStringList{u"pref"_qs, u"unforce"_qs, u"com.orvane.none"_qs, u"Key"_qs} << u"managed"_qs;
        QTest::newRow("delete") << QStringList{u"pref"_qs, u"delete"_qs, u"com.orvane.none"_qs, u"Key"_qs} << u"defaults"_qs;
        QTest::newRow("delete for a user")
            << QStringList{u"pref"_qs, u"delete"_qs, u"com.orvane.none"_qs, u"Key"_qs, u"--user"_qs, u"current"_qs}
            << u"defaults"_qs;
        // This domain has a file, because the test forces a key in it, but not the key named here.
        // The file must not be rewritten just because it was looked into.
        QTest::newRow("unforce another key")
            << QStringList{u"pref"_qs, u"unforce"_qs, u"com.orvane.kept"_qs, u"Other"_qs} << u"managed"_qs;
    }
    void aRemovalOfNothingWritesNothing()
    {
        QFETCH(QStringList, verb);
        QFETCH(QString, folder);
        TestMachine machine;
        // Gives the managed folder a file that a careless removal could touch, and a forced value
        // to find again at the end.
        QCOMPARE(machine.dovractl({u"pref"_qs, u"force"_qs, u"com.orvane.kept"_qs, u"Key"_qs, u"1"_qs}), 0);
        // Lists each file and folder with its time of change in milliseconds. That shows new
        // files, new folders and a file rewritten with the same content, which comparing bytes
        // would miss.
        const auto files = [&] {
            QStringList found;
            QDirIterator it(machine.path() + u'/' + folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found.append(it.next() + u' ' + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch()));
            return found;
        };
        const QStringList before = files();
        // Removing what is not there is a success, not an error.
        QCOMPARE(machine.dovractl(verb), 0);
        QCOMPARE(files(), before);
        QVERIFY(Platform::defaults().isForced(u"com.orvane.kept"_qs, u"Key"_qs));
    }

    // The reference is taken once and the flag is then changed from outside, so each call has to
    // look at the present state. A flag that was never set reads as off.
    void featureFlagChangesWithoutRestart()
    {
        TestMachine machine;
        auto& flags = Platform::featureFlags();
        QVERIFY(!flags.isEnabled(u"SentivaPref"_qs, u"Vyndo"_qs));
        QCOMPARE(machine.dovractl({u"flag"_qs, u"set"_qs, u"SentivaPref"_qs, u"Vyndo"_qs, u"on"_qs}), 0);
        QVERIFY(flags.isEnabled(u"SentivaPref"_qs, u"Vyndo"_qs));
        QCOMPARE(machine.dovractl({u"flag"_qs, u"set"_qs, u"SentivaPref"_qs, u"Vyndo"_qs, u"off"_qs}), 0);
        QVERIFY(!flags.isEnabled(u"SentivaPref"_qs, u"Vyndo"_qs));
    }

    // The rows need no preparation beyond the empty machine: it has no app "com.nowhere" to
    // launch, and it is already seeded, which is why a plain "seed" is refused.
    void dovractlRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown verb") << QStringList{u"frobnicate"_qs};
        QTest::newRow("flag value") << QStringList{u"flag"_qs, u"set"_qs, u"D"_qs, u"F"_qs, u"maybe"_qs};
        QTest::newRow("flag arity") << QStringList{u"flag"_qs, u"set"_qs, u"D"_qs};
        QTest::newRow("pref verb") << QStringList{u"pref"_qs, u"reset"_qs, u"D"_qs, u"K"_qs};
        QTest::newRow("launch missing app") << QStringList{u"app"_qs, u"launch"_qs, u"com.nowhere"_qs};
        QTest::newRow("app name with slash") << QStringList{u"app"_qs, u"install"_qs, u"com.x"_qs, u"../x"_qs};
        QTest::newRow("seed twice") << QStringList{u"seed"_qs};
        QTest::newRow("notify without name") << QStringList{u"notify"_qs, u"post"_qs};
    }

    void dovractlRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        QString err;
        QVERIFY(machine.dovractl(args, nullptr, &err) != 0);
        // A refusal is a single line. The unknown verb is let off, as its message may run on.
        QCOMPARE(err.trimmed().count(u'\n') == 0 || err.startsWith(u"dovractl: unknown verb"_qs), true);
        QVERIFY(err.startsWith(u"dovractl: "_qs));
    }

    // A post from outside comes in through the journal, one from this process directly. Both have
    // to reach the same observer, each of them once.
    void notificationsCrossProcesses()
    {
        TestMachine machine;
        QObject context;
        QStringList received;
        Platform::systemCenter().addObserver(u"com.orvane.test.changed"_qs, &context,
                                             [&](const QString& name, const QVariantMap&) { received << name; });
        QCOMPARE(machine.dovractl({u"notify"_qs, u"post"_qs, u"com.orvane.test.changed"_qs}), 0);
        // Nothing polls the journal here: the outside post has to arrive by itself within the time
        // the macro waits.
        QTRY_COMPARE(received, QStringList{u"com.orvane.test.changed"_qs});

        // Our own post is delivered once, not again through the journal.
        Platform::systemCenter().post(u"com.orvane.test.changed"_qs);
        QTRY_COMPARE(received.size(), 2);
        // Our own post may stand in the journal too. Reading it now gives a second delivery its
        // chance to happen.
        machine.platform().systemCenter().pollJournal();
        // A plain wait, because the count is already 2 and a waiting comparison would pass at
        // once, before a late third delivery could show.
        QTest::qWait(50);
        QCOMPARE(received.size(), 2);
    }

    // Delivery is queued, so a context can be destroyed between a post and its arrival. The
    // handler must not run then, as what it captured may be gone.
    void observerEndsWithItsContext()
    {
        TestMachine machine;
        int calls = 0;
        {
            QObject context;
            Platform::localCenter().addObserver(u"n"_qs, &context, [&](const QString&, const QVariantMap&) { ++calls; });
            Platform::localCenter().post(u"n"_qs, {{u"k"_qs, 1}});
            // Shows that the observer works, so the silence after the second post is not for want
            // of a registration.
            QTRY_COMPARE(calls, 1);
            Platform::localCenter().post(u"n"_qs);  // queued, then the context goes away
        }
        // Runs the event loop, in which the queued post would be delivered if it were still bound
        // to the handler.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }

    // Time stands still until the test moves it, so the due times can be checked to the second
    // without waiting for them.
    void manualClockFiresInOrder()
    {
        TestMachine machine;
        QObject context;
        QStringList fired;
        auto repeating = Platform::clock().createTimer(300s, true, &context, [&] { fired << u"repeat"_qs; });
        repeating->start();
        Platform::clock().singleShot(420s, &context, [&] { fired << u"once"_qs; });
        const QDateTime start = Platform::clock().now();
        machine.advance(299s);
        QVERIFY(fired.isEmpty());
        // A timer fires when its time is reached, not first when it is passed: nothing at 299 s,
        // once at 300 s.
        machine.advance(1s);
        QCOMPARE(fired, QStringList{u"repeat"_qs});
        machine.advance(400s);  // 700 s: once at 420, repeat at 600
        // One long step fires the timers in the order of their due times, not in the order they
        // were made, and the repeating one is next due at 900 s.
        QCOMPARE(fired, (QStringList{u"repeat"_qs, u"once"_qs, u"repeat"_qs}));
        QCOMPARE(start.secsTo(Platform::clock().now()), 700);
        repeating->stop();
        // Takes the clock from 700 s to 1300 s. The stopped timer would have fired at 900 s and
        // 1200 s, so a count still at 3 shows that it is off.
        machine.advance(600s);
        QCOMPARE(fired.size(), 3);
    }

    // Needs the demo content, which has the application installed and running once. Quitting and
    // opening change the machine's list of running applications and leave a line in the action
    // log.
    void workspaceRecordsInsteadOfActing()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        auto& workspace = Platform::workspace();
        const auto running = workspace.runningApplications(u"com.chatterly.desktop"_qs);
        QCOMPARE(running.size(), 1);
        QVERIFY(workspace.quitApplication(running.first()));
        QVERIFY(workspace.runningApplications(u"com.chatterly.desktop"_qs).isEmpty());
        // The same record a second time: its process is no longer running, so there is nothing to
        // quit.
        QVERIFY(!workspace.quitApplication(running.first()));
        const QString path = workspace.applicationPath(u"com.chatterly.desktop"_qs);
        QVERIFY(workspace.openApplication(path));
        QCOMPARE(workspace.runningApplications(u"com.chatterly.desktop"_qs).size(), 1);
        const QStringList actions = Platform::actions().recorded();
        // The process number comes from the list fetched before the quit; the application opened
        // since then need not have the same one.
        QVERIFY(actions.contains(u"quit application com.chatterly.desktop (pid %1)"_qs.arg(running.first().processIdentifier)));
        QVERIFY(actions.contains(u"open application "_qs + path));
        QCOMPARE(workspace.displayName(path), u"Chatterly"_qs);
    }

    // A machine is seeded only where nothing stands: never beside someone's own files.
    void seedsOnlyANewOrEmptyDirectory_data()
    {
        QTest::addColumn<QString>("before");  // what the directory holds first
        QTest::addColumn<bool>("seeded");
        QTest::newRow("missing") << u"missing"_qs << true;
        QTest::newRow("empty") << u"empty"_qs << true;
        QTest::newRow("a file in it") << u"file"_qs << false;
        QTest::newRow("a hidden file in it") << u"hidden"_qs << false;
        QTest::newRow("a file in its place") << u"plain file"_qs << false;
    }
    void seedsOnlyANewOrEmptyDirectory()
    {
        QFETCH(QString, before);
        QFETCH(bool, seeded);
        QTemporaryDir dir;
        // A name inside the temporary directory, not the directory itself, so that it can also be
        // missing or be a plain file.
        const QString root = dir.filePath(u"m"_qs);
        const auto write = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("mine") == 4;
        };
        // "plain file" puts a file where the directory would be, "missing" makes nothing, and the
        // other rows make the directory. The two checks below then put a file into it where the
        // row asks for one.
        if (before == u"plain file")
            QVERIFY(write(root));
        else if (before != u"missing")
            QVERIFY(QDir().mkpath(root));
        if (before == u"file")
            QVERIFY(write(root + u"/notes.txt"_qs));
        if (before == u"hidden")
            QVERIFY(write(root + u"/.profile"_qs));

        QString error;
        QCOMPARE(Simulated::DemoMachine::seed(Simulated::Machine(root), {Simulated::DemoMachine::Content::Empty, 0}, &error),
                 seeded);
        // A refused seed must not leave behind something that passes for a machine.
        QCOMPARE(Simulated::Machine(root).exists(), seeded);
        if (seeded)
            return;
        QVERIFY(!error.isEmpty());
        // Nothing was written, and dovractl refuses the same with one line.
        const QStringList left = QFileInfo(root).isDir() ? QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                                          : QStringList{u"m"_qs};
        QCOMPARE(left.size(), 1);
        QProcess dovractl;
        // Started directly, since no TestMachine stands on this directory to run the verb for.
        dovractl.start(QStringLiteral(DOVRACTL_PATH), {u"--machine"_qs, root, u"seed"_qs});
        QVERIFY(dovractl.waitForFinished(60000));
        QCOMPARE(dovractl.exitCode(), 1);
        const QString err = QString::fromUtf8(dovractl.readAllStandardError());
        // The line break that ends the message is the only one, so the message is one line.
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.contains(u"not an empty directory"_qs), qPrintable(err));
        QVERIFY(!Simulated::Machine(root).exists());
    }

    void propertyListRoundTrip()
    {
        // One value of each kind: text, boolean, integer, real number, bytes and a list. The bytes
        // are given with their length because they begin with a zero, at which a plain string
        // would end.
        const QVariantMap value{{u"s"_qs, u"text"_qs},
                                {u"b"_qs, true},
                                {u"i"_qs, qint64(42)},
                                {u"r"_qs, 1.5},
                                {u"d"_qs, QByteArray("\x00\x01", 2)},
                                {u"a"_qs, QVariantList{u"x"_qs, qint64(1)}}};
        QCOMPARE(Platform::PropertyList::fromData(Platform::PropertyList::toXml(value)), QVariant(value));
        QString error;
        // A failed read gives an invalid QVariant and fills in the error text.
        QVERIFY(!Platform::PropertyList::fromData("not a plist", &error).isValid());
        QVERIFY(!error.isEmpty());
        // A list with a document type line, as other writers make them, still reads.
        QCOMPARE(Platform::PropertyList::fromData("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                  "<!DOCTYPE plist SYSTEM \"plist.dtd\">\n"
                                                  "<plist version=\"1.0\"><dict><key>i</key><integer>42</integer>"
                                                  "</dict></plist>\n"),
                 QVariant(QVariantMap{{u"i"_qs, qint64(42)}}));
    }

    // Every property list of a freshly seeded machine is the declaration, then <plist>: no
    // document type line.
    void aSeededMachineWritesNoDocumentType()
    {
        // QTemporaryDir has already made the directory. It is empty, and seeding accepts that as
        // well as a missing one.
        QTemporaryDir dir;
        QProcess dovractl;
        dovractl.start(QStringLiteral(DOVRACTL_PATH), {u"--machine"_qs, dir.path(), u"seed"_qs});
        QVERIFY(dovractl.waitForFinished(60000));
        QCOMPARE(dovractl.exitCode(), 0);
        int lists = 0;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Asked of each file, before those that are no XML property lists are passed over.
            QVERIFY2(!bytes.contains("<!DOCTYPE"), qPrintable(file.fileName()));
            if (!bytes.startsWith("<?xml") || !bytes.contains("<plist"))
                continue;
            ++lists;
            // The root element begins right after the first line break, so it is on the second
            // line with nothing between it and the declaration.
            QVERIFY2(bytes.indexOf("<plist") == bytes.indexOf('\n') + 1, qPrintable(file.fileName()));
        }
        // Guards against passing for nothing: if the seeding wrote its lists elsewhere or in
        // another form, the loop would find none to check.
        QVERIFY(lists > 10);
    }
};

QTEST_MAIN(TestSimulatedPlatform)
#include "tst_SimulatedPlatform.moc"
