// The location-access recorder of the simulated location service: its interval and activity in
// the machine, a fresh file for each export, its answers off the caller's thread, its test
// controls and its dovractl verbs; and the file manager's readability check.

#include "FileBytes.h"
#include "FullDisk.h"
#include "TestMachine.h"

#include "Platform/LocationService.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a completion received, and on which thread.
template <typename T>
struct Answer {
    std::optional<T> value;
    QThread* thread = nullptr;
};

Answer<bool> set(Platform::LocationAccessRecorder& recorder, int days)
{
    auto answer = std::make_shared<Answer<bool>>();
    recorder.setRecordingActive(days, [answer](bool succeeded) {
        answer->thread = QThread::currentThread();
        answer->value = succeeded;
    });
    if (!QTest::qWaitFor([&] { return answer->value.has_value(); }))
        qWarning("the recorder did not answer");
    return *answer;
}

Answer<QString> exported(Platform::LocationAccessRecorder& recorder)
{
    auto answer = std::make_shared<Answer<QString>>();
    recorder.exportActivity([answer](const QString& path) {
        answer->thread = QThread::currentThread();
        answer->value = path;
    });
    if (!QTest::qWaitFor([&] { return answer->value.has_value(); }))
        qWarning("the recorder did not answer");
    return *answer;
}

// An activity of one access made before any interval the recorder keeps.
QByteArray oldActivity(TestMachine& machine)
{
    const QString accessed = machine.platform().clock().now().addDays(-400).toUTC().toString(Qt::ISODate);
    const QJsonObject access{{u"BundleId"_qs, u"com.orvane.Notiva"_qs}, {u"Accessed"_qs, accessed}};
    return QJsonDocument(QJsonObject{{u"LocationAccessActivity"_qs, QJsonArray{access}}}).toJson();
}

} // namespace

class TestSimulatedLocationAccessRecorder : public QObject {
    Q_OBJECT

private slots:
    // Changes reach the machine and every handle; each answer comes on the recorder's thread.
    void setsTheIntervalOnItsOwnThread()
    {
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        QCOMPARE(recording.handlesMade(), 0);
        const auto recorder = Platform::location().makeAccessRecorder();
        const auto other = Platform::location().makeAccessRecorder();
        QCOMPARE(recording.handlesMade(), 2);
        QCOMPARE(recorder->recordingInterval(), 0);  // no state file: not recording

        const Answer<bool> answer = set(*recorder, 180);
        QCOMPARE(answer.value, std::optional<bool>(true));
        QVERIFY(answer.thread && answer.thread != QThread::currentThread());
        QCOMPARE(other->recordingInterval(), 180);
        QCOMPARE(set(*recorder, 0).value, std::optional<bool>(true));
        QCOMPARE(other->recordingInterval(), 0);

        // A refused change answers false and changes nothing.
        QVERIFY(recording.setInterval(7));
        recording.refuseNextSet();
        QCOMPARE(set(*recorder, 180).value, std::optional<bool>(false));
        QCOMPARE(recorder->recordingInterval(), 7);
        QCOMPARE(set(*recorder, 180).value, std::optional<bool>(true));
    }

    // Each export is a new file holding the activity as recorded; the next export can be made to
    // name no file.
    void exportsAFreshFileEachTime()
    {
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        const auto recorder = Platform::location().makeAccessRecorder();

        const Answer<QString> empty = exported(*recorder);
        QVERIFY(empty.thread && empty.thread != QThread::currentThread());
        QCOMPARE(fileBytes(*empty.value), QByteArray("[]"));  // nothing recorded

        const QByteArray activity = "{\"a\":[1]}\n\xff";  // as recorded, whatever it holds
        QVERIFY(recording.setActivity(activity));
        const QString first = *exported(*recorder).value;
        const QString second = *exported(*recorder).value;
        QVERIFY(first != second);
        QVERIFY(first.startsWith(recording.exportsDir()));
        QCOMPARE(fileBytes(first), activity);
        QCOMPARE(fileBytes(second), activity);

        recording.failNextExport();
        const QString missing = *exported(*recorder).value;
        QVERIFY(!missing.isEmpty());
        QVERIFY(!QFile::exists(missing));
        QVERIFY(QFile::exists(*exported(*recorder).value));
    }

    // A new interval keeps only what it covers: a number of days deletes the accesses dated
    // before them (what cannot be dated stays), stopping deletes the whole record, also from
    // outside. A refused change deletes nothing.
    void newIntervalKeepsOnlyWhatItCovers_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("kept");  // the bundles of the accesses left, in order
        QTest::newRow("six months") << 180 << QStringList{u"yesterday"_qs, u"undated"_qs, u"ten days"_qs, u"tomorrow"_qs};
        QTest::newRow("seven days") << 7 << QStringList{u"yesterday"_qs, u"undated"_qs, u"tomorrow"_qs};
        QTest::newRow("off") << 0 << QStringList();
    }
    void newIntervalKeepsOnlyWhatItCovers()
    {
        QFETCH(int, days);
        QFETCH(QStringList, kept);
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        const QDateTime now = machine.platform().clock().now();
        QJsonArray accesses;
        for (const auto& [bundle, age] : {std::pair{"yesterday", 1}, std::pair{"undated", 0}, std::pair{"ten days", 10},
                                          std::pair{"half a year", 200}, std::pair{"tomorrow", -1}}) {
            QJsonObject access{{u"BundleId"_qs, QString::fromLatin1(bundle)}};
            if (age != 0)
                access.insert(u"Accessed"_qs, now.addDays(-age).toUTC().toString(Qt::ISODate));
            accesses.append(access);
        }
        QVERIFY(recording.setInterval(180));
        QVERIFY(recording.setActivity(QJsonDocument(QJsonObject{{u"LocationAccessActivity"_qs, accesses}}).toJson()));
        // A refused change leaves the record as it is.
        recording.refuseNextSet();
        QCOMPARE(set(*Platform::location().makeAccessRecorder(), 0).value, std::optional<bool>(false));
        QCOMPARE(QJsonDocument::fromJson(fileBytes(recording.activityFile())).object().value(u"LocationAccessActivity"_qs)
                     .toArray().size(),
                 5);

        QCOMPARE(set(*Platform::location().makeAccessRecorder(), days).value, std::optional<bool>(true));
        if (kept.isEmpty()) {
            QVERIFY(!QFile::exists(recording.activityFile()));
        } else {
            QStringList left;
            const QJsonArray stored = QJsonDocument::fromJson(fileBytes(recording.activityFile()))
                                          .object().value(u"LocationAccessActivity"_qs).toArray();
            for (const QJsonValue& access : stored)
                left.append(access.toObject().value(u"BundleId"_qs).toString());
            QCOMPARE(left, kept);
        }

        // From outside the same: "set 0" deletes what was kept.
        QVERIFY(recording.setActivity("[1]"));
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"set"_qs, u"7"_qs}), 0);
        QCOMPARE(fileBytes(recording.activityFile()), QByteArray("[1]"));  // nothing it can date
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"set"_qs, u"0"_qs}), 0);
        QVERIFY(!QFile::exists(recording.activityFile()));
        QString out;
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"interval\t0\nactivity\tnone\n"_qs);
    }

    // The interval is stored before the activity is cut: a disk that takes no new state leaves
    // the interval and the activity as they were.
    void aRefusedIntervalKeepsTheActivity_data()
    {
        QTest::addColumn<QString>("days");
        QTest::newRow("stop") << u"0"_qs;
        QTest::newRow("seven days") << u"7"_qs;
    }
    void aRefusedIntervalKeepsTheActivity()
    {
        QFETCH(QString, days);
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        QVERIFY(recording.setInterval(180));
        QVERIFY(recording.setActivity(oldActivity(machine)));
        const QByteArray before = fileBytes(recording.activityFile());
        QString err;
        // Room for a lock and a cut activity, none for the state.
        QCOMPARE(FullDisk::dovractl(machine.path(), {u"location"_qs, u"recorder"_qs, u"set"_qs, days}, 128, &err), 1);
        QVERIFY2(err.contains(recording.stateFile()), qPrintable(err));
        QCOMPARE(recording.interval(), 180);
        QCOMPARE(fileBytes(recording.activityFile()), before);
    }

    // The activity is changed under its lock across processes, as every state file: while
    // another process holds it, a change waits, then fails and leaves the activity as it is.
    void theActivityChangesUnderItsLock_data()
    {
        QTest::addColumn<QStringList>("verb");
        QTest::newRow("cut") << QStringList{u"set"_qs, u"7"_qs};
        QTest::newRow("replace") << QStringList{u"activity"_qs, u"SOURCE"_qs};  // a file of the test's
    }
    void theActivityChangesUnderItsLock()
    {
        QFETCH(QStringList, verb);
        TestMachine machine;
        QTemporaryDir dir;
        const QString source = dir.filePath(u"activity.json"_qs);
        QVERIFY(FileBytes::write(source, "[]"));
        verb.replaceInStrings(u"SOURCE"_qs, source);
        auto& recording = machine.platform().location().accessRecording();
        QVERIFY(recording.setActivity(oldActivity(machine)));
        const QByteArray before = fileBytes(recording.activityFile());
        QLockFile held(recording.activityFile() + u".lock"_qs);
        QVERIFY(held.lock());
        QString err;
        QCOMPARE(machine.dovractl(QStringList{u"location"_qs, u"recorder"_qs} + verb, nullptr, &err), 1);
        QVERIFY2(err.contains(u"another process is changing it"_qs), qPrintable(err));
        QCOMPARE(fileBytes(recording.activityFile()), before);
        held.unlock();
        QCOMPARE(machine.dovractl(QStringList{u"location"_qs, u"recorder"_qs} + verb, nullptr, &err), 0);
        QVERIFY(fileBytes(recording.activityFile()) != before);
    }

    // Stopping deletes the activity inside the machine only: a folder on its way that links out
    // of it is refused, and what it leads to stays.
    void stoppingDeletesNothingOutsideTheMachine()
    {
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        QTemporaryDir outside;
        const QString elsewhere = outside.filePath(u"activity.json"_qs);
        QVERIFY(FileBytes::write(elsewhere, "[1]"));
        QDir(QFileInfo(recording.activityFile()).absolutePath()).removeRecursively();
        QVERIFY(QFile::link(outside.path(), QFileInfo(recording.activityFile()).absolutePath()));
        QString err;
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"set"_qs, u"0"_qs}, nullptr, &err), 1);
        QVERIFY2(err.contains(u"symbolic link"_qs) && err.count(u'\n') == 1, qPrintable(err));
        QCOMPARE(fileBytes(elsewhere), QByteArray("[1]"));
    }

    void verbs()
    {
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        QString out;
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"interval\t0\nactivity\tnone\n"_qs);

        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"set"_qs, u"7"_qs}), 0);
        QCOMPARE(Platform::location().makeAccessRecorder()->recordingInterval(), 7);
        QTemporaryDir dir;
        const QString source = dir.filePath(u"activity.json"_qs);
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"LocationAccessActivity\":[]}");
        file.close();
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"activity"_qs, source}), 0);
        QCOMPARE(fileBytes(recording.activityFile()), QByteArray("{\"LocationAccessActivity\":[]}"));
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"interval\t7\nactivity\t"_qs + recording.activityFile() + u"\n"_qs);
        // The other location verbs are still there.
        QCOMPARE(machine.dovractl({u"location"_qs, u"show"_qs}, &out), 0);
        QVERIFY(out.startsWith(u"enabled\t"_qs));
    }

    void verbsRefuse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        const QStringList recorder{u"location"_qs, u"recorder"_qs};
        QTest::newRow("negative days") << recorder + QStringList{u"set"_qs, u"-1"_qs} << u"DAYS must be a whole number from 0 to"_qs;
        QTest::newRow("days not a number") << recorder + QStringList{u"set"_qs, u"week"_qs} << u"DAYS must be a whole number from 0 to"_qs;
        QTest::newRow("set without days") << recorder + QStringList{u"set"_qs} << u"usage: dovractl"_qs;
        QTest::newRow("no activity file") << recorder + QStringList{u"activity"_qs, u"/nonexistent/a.json"_qs} << u"cannot read"_qs;
        QTest::newRow("activity is a folder") << recorder + QStringList{u"activity"_qs, u"/"_qs} << u"cannot read"_qs;
        QTest::newRow("unknown word") << recorder + QStringList{u"reset"_qs} << u"usage: dovractl"_qs;
    }
    void verbsRefuse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        QVERIFY(recording.setInterval(180));
        QVERIFY(recording.setActivity("[1]"));
        QString err;
        QCOMPARE(machine.dovractl(args, nullptr, &err), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QCOMPARE(recording.interval(), 180);
        QCOMPARE(fileBytes(recording.activityFile()), QByteArray("[1]"));
    }

    // A damaged state file reads as not recording, and is never written over.
    void damagedStateIsKept()
    {
        TestMachine machine;
        auto& recording = machine.platform().location().accessRecording();
        QFile file(recording.stateFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a property list");
        file.close();
        const auto recorder = Platform::location().makeAccessRecorder();
        QCOMPARE(recorder->recordingInterval(), 0);
        QCOMPARE(set(*recorder, 7).value, std::optional<bool>(false));
        QString err;
        QCOMPARE(machine.dovractl({u"location"_qs, u"recorder"_qs, u"set"_qs, u"7"_qs}, nullptr, &err), 1);
        QCOMPARE(fileBytes(recording.stateFile()), QByteArray("not a property list"));
    }

    void readableFiles()
    {
        TestMachine machine;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"f.json"_qs);
        QVERIFY(!Platform::workspace().isReadableFile(path));  // none there
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(Platform::workspace().isReadableFile(path));
        QVERIFY(!Platform::workspace().isReadableFile(dir.path()));  // a folder is no file
        machine.platform().workspace().makeUnreadable(path);
        QVERIFY(!Platform::workspace().isReadableFile(path));
    }
};

QTEST_MAIN(TestSimulatedLocationAccessRecorder)
#include "tst_SimulatedLocationAccessRecorder.moc"
