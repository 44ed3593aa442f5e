// The machine-wide notification journals under broken lines, endless lines, a journal that
// cannot be written and many writers at once.

#include "FileBytes.h"
#include "FullDisk.h"
#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/KonsaService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Simulated/JsonStateFile.h"
#include "Platform/Simulated/LineJournal.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedBlockList.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistService.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistViewModel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

#include <cstdio>

#include <functional>
#include <memory>
#include <thread>

using Simulated::LineJournal;

namespace {

void appendRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The names this process's observers receive from the system center.
struct Received {
    QObject context;
    QStringList names;
    explicit Received(const QStringList& watched)
    {
        for (const QString& name : watched)
            Platform::systemCenter().addObserver(name, &context, [this](const QString& n, const QVariantMap&) { names << n; });
    }
};

// Runs the event loop as a running pane does, woken at once by each event rather than looking
// now and then, until the condition holds; false when it does not within the wait's limit.
bool runUntil(const std::function<bool()>& holds)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (holds())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(TestWaits::kLimit, &loop, &QEventLoop::quit);
    if (!holds())
        loop.exec();
    return holds();
}

} // namespace

class TestNotificationJournal : public QObject {
    Q_OBJECT

private slots:
    void aBrokenLineLosesNoPost()
    {
        TestMachine machine;
        const QString journal = machine.path() + u"/notifications/system.journal"_qs;
        Received received({u"com.orvane.test.after"_qs});
        // A writer that stopped halfway through its line.
        appendRaw(journal, "{\"from\":\"gone\",\"name\":\"com.orvane.test.ha");
        QCOMPARE(machine.dovractl({u"notify"_qs, u"post"_qs, u"com.orvane.test.after"_qs}), 0);
        QTRY_COMPARE(received.names, QStringList{u"com.orvane.test.after"_qs});
    }

    // A center keeps following its journal when the journal or its folder is removed and made
    // anew by another process, when the journal is replaced, and when it started before there
    // was any: every post made after reaches it, once.
    void aJournalMadeAnewIsFollowed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("journal removed") << u"remove journal"_qs << false;
        QTest::newRow("folder removed") << u"remove folder"_qs << false;
        QTest::newRow("journal replaced") << u"replace journal"_qs << false;
        QTest::newRow("started without the folder") << u"remove folder"_qs << true;
        QTest::newRow("started without the journal") << u"remove journal"_qs << true;
    }
    void aJournalMadeAnewIsFollowed()
    {
        QFETCH(QString, change);
        QFETCH(bool, beforeStart);
        TestMachine machine;
        const QString folder = machine.path() + u"/notifications"_qs;
        const QString journal = folder + u"/system.journal"_qs;
        const auto damage = [&] {
            if (change == u"remove journal"_qs) {
                QVERIFY(QFile::remove(journal));
            } else if (change == u"remove folder"_qs) {
                QVERIFY(QDir(folder).removeRecursively());
            } else {
                const QString beside = folder + u"/system.journal.new"_qs;
                QFile file(beside);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(journal).constData()) == 0);
            }
        };
        std::unique_ptr<Simulated::SimulatedNotificationCenter> center;
        QStringList names;
        QObject context;
        const auto start = [&] {
            center = std::make_unique<Simulated::SimulatedNotificationCenter>(journal);
            for (const QString& name : {u"com.orvane.test.one"_qs, u"com.orvane.test.two"_qs})
                center->addObserver(name, &context, [&](const QString& n, const QVariantMap&) { names << n; });
        };
        if (beforeStart) {
            damage();
            start();
            QVERIFY2(!QFileInfo::exists(journal), "following a machine's posts makes no journal");
        } else {
            start();
            QCOMPARE(machine.dovractl({u"notify"_qs, u"post"_qs, u"com.orvane.test.one"_qs}), 0);
            QTRY_COMPARE(names, QStringList{u"com.orvane.test.one"_qs});
            names.clear();
            damage();
        }

        QCOMPARE(machine.dovractl({u"notify"_qs, u"post"_qs, u"com.orvane.test.one"_qs}), 0);
        QTRY_COMPARE(names, QStringList{u"com.orvane.test.one"_qs});
        QCOMPARE(machine.dovractl({u"notify"_qs, u"post"_qs, u"com.orvane.test.two"_qs}), 0);
        QTRY_COMPARE(names, (QStringList{u"com.orvane.test.one"_qs, u"com.orvane.test.two"_qs}));
    }

    // A running pane keeps following the machine when another process removes the journals'
    // folder and makes it anew while the pane looks for it: the blocked contacts it shows take
    // the number blocked then and every one after. The folder is made as the pane watches, so
    // many times over, by a writer beside the pane that does what dovractl's "block add" does.
    void aRunningPaneFollowsAJournalMadeAnew()
    {
        TestMachine machine;
        BlocklistService service;
        const BlocklistViewModel& model = *service.blocklistViewModel();
        QTRY_VERIFY(model.isLoaded());
        const auto shows = [&](const QString& number) {
            const QList<SettingsPersonEntry>& entries = model.unknownPersonListViewModel()->entries();
            return std::any_of(entries.cbegin(), entries.cend(),
                               [&](const SettingsPersonEntry& entry) { return entry.handles.value(0).value == number; });
        };
        const QString folder = machine.path() + u"/notifications"_qs;
        QJsonArray handles;
        // The block list written, then the change posted on the machine's journal, which is made
        // with its folder where there is none.
        const auto block = [&](const QString& number) {
            handles.append(QJsonObject{{u"kind"_qs, u"phone"_qs}, {u"value"_qs, number}});
            const QJsonObject post{{u"from"_qs, u"elsewhere"_qs},
                                   {u"name"_qs, Simulated::SimulatedBlockList::kMachineRulesChanged}};
            return Simulated::JsonStateFile::write(machine.path() + u"/blocklist.json"_qs,
                                                   {{u"handles"_qs, handles}, {u"contacts"_qs, QJsonArray()}}, nullptr)
                   && LineJournal(folder + u"/system.journal"_qs).append(QJsonDocument(post).toJson(QJsonDocument::Compact));
        };
        const Simulated::SimulatedNotificationCenter& center = machine.platform().systemCenter();
        for (int round = 0; round < 300; ++round) {
            QVERIFY(QDir(folder).removeRecursively());
            // The pane sees the folder go: it watches the machine for the folder made anew.
            QVERIFY2(runUntil([&] { return center.watchedPaths() == QStringList{machine.path()}; }),
                     qPrintable(u"round %1: the folder's going, watching %2"_qs.arg(round).arg(center.watchedPaths().join(u", "_qs))));
            const QString first = QString::number(5550000 + 2 * round);
            bool written = false;
            std::thread elsewhere([&] { written = block(first); });
            const bool seen = runUntil([&] { return shows(first); });
            elsewhere.join();
            QVERIFY(written);
            QVERIFY2(seen, qPrintable(u"round %1: the first change"_qs.arg(round)));
            const QString next = QString::number(5550000 + 2 * round + 1);
            QVERIFY(block(next));
            QVERIFY2(runUntil([&] { return shows(next); }), qPrintable(u"round %1: the change after"_qs.arg(round)));
        }
    }

    void anEndlessLineIsSkipped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"j"_qs);
        LineJournal journal(path);
        QVERIFY(journal.create());
        LineJournal::Reader reader(path);
        appendRaw(path, QByteArray(3 * LineJournal::kMaxLineBytes, 'x'));
        QVERIFY(reader.readNew().isEmpty());  // the line is dropped as it grows, not kept
        appendRaw(path, QByteArray(LineJournal::kMaxLineBytes, 'x'));
        QVERIFY(journal.append("first"));     // ends the endless line first
        QVERIFY(journal.append("second"));
        QCOMPARE(reader.readNew(), (QList<QByteArray>{"first", "second"}));
        QString error;
        QVERIFY(!journal.append("two\nlines", &error));
        QVERIFY(!journal.append(QByteArray(LineJournal::kMaxLineBytes + 1, 'x'), &error));
        QVERIFY(error.contains(u"longer than"_qs));
    }

    void aJournalThatCannotBeWrittenFailsThePost()
    {
        TestMachine machine;
        const QString journal = machine.path() + u"/notifications/system.journal"_qs;
        QVERIFY(QFile::remove(journal));
        QVERIFY(QDir().mkpath(journal));  // no longer a file
        QVERIFY(!Platform::systemCenter().post(u"com.orvane.test.lost"_qs));

        QString err;
        QCOMPARE(machine.dovractl({u"notify"_qs, u"post"_qs, u"com.orvane.test.lost"_qs}, nullptr, &err), 1);
        QVERIFY2(err.contains(journal) && err.count(u'\n') == 1, qPrintable(err));
        // The record is stored; that no pane hears of it is said.
        QCOMPARE(machine.dovractl({u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.a"_qs, u"full"_qs}, nullptr, &err), 1);
        QVERIFY2(err.contains(u"could not be posted"_qs) && err.count(u'\n') == 1, qPrintable(err));
        QString list;
        QCOMPARE(machine.dovractl({u"konsa"_qs, u"list"_qs}, &list), 0);
        QVERIFY(list.contains(u"com.a"_qs));
    }

    // Every verb that changes a service's state posts its change, and a few record an action: when
    // neither journal nor the action log can be written, each verb keeps its change, says in one
    // line that it was not announced, and exits 1; a verb that only reads is not troubled.
    void aChangeThatCannotBeAnnouncedFailsEveryVerb()
    {
        TestMachine machine;
        const QString app = MachineLayout::app(u"Tapp"_qs, machine.path());
        for (const QStringList& setUp : QList<QStringList>{{u"app"_qs, u"install"_qs, u"com.t.app"_qs, u"Tapp"_qs},
                                                             {u"location"_qs, u"client"_qs, u"add"_qs, u"k1"_qs, u"-"_qs, u"0"_qs,
                                                              u"--bundle-id"_qs, u"com.t.app"_qs},
                                                             {u"bookmark"_qs, u"add"_qs, u"com.t.app"_qs, u"/tmp"_qs}})
            QCOMPARE(machine.dovractl(setUp), 0);
        for (const QString& file : {u"/notifications/system.journal"_qs, u"/notifications/distributed.journal"_qs,
                                    u"/actions.log"_qs}) {
            QFile::remove(machine.path() + file);
            QVERIFY(QDir().mkpath(machine.path() + file));  // a folder in the file's place
        }
        const QString posted = u"could not be posted"_qs;
        const QString recorded = u"could not be recorded"_qs;
        const QList<std::pair<QStringList, QString>> verbs{
            {{u"location"_qs, u"disable"_qs}, posted},
            {{u"location"_qs, u"enable"_qs}, posted},
            {{u"location"_qs, u"menubar"_qs, u"on"_qs}, posted},
            {{u"location"_qs, u"client"_qs, u"add"_qs, u"k2"_qs, u"-"_qs, u"0"_qs, u"--bundle-id"_qs, u"com.t.two"_qs}, posted},
            {{u"location"_qs, u"client"_qs, u"authorize"_qs, u"k1"_qs, u"on"_qs}, posted},
            {{u"location"_qs, u"client"_qs, u"remove"_qs, u"k2"_qs}, posted},
            {{u"user"_qs, u"add"_qs, u"zed"_qs, u"--no-password"_qs}, posted},
            {{u"user"_qs, u"passwd"_qs, u"zed"_qs, u"a long password"_qs}, posted},
            {{u"user"_qs, u"token"_qs, u"zed"_qs, u"on"_qs}, posted},
            {{u"accessories"_qs, u"available"_qs}, posted},
            {{u"analytics"_qs, u"assistive-voice"_qs, u"on"_qs}, posted},
            {{u"extension"_qs, u"add"_qs, u"kernel"_qs, u"Dev"_qs, u"com.k.x"_qs}, posted},
            {{u"block"_qs, u"add"_qs, u"phone"_qs, u"123"_qs}, posted},
            {{u"block"_qs, u"remove"_qs, u"phone"_qs, u"123"_qs}, posted},
            {{u"profile"_qs, u"install"_qs, u"rule"_qs}, posted},
            {{u"profile"_qs, u"remove"_qs, u"rule"_qs}, posted},
            {{u"assessment"_qs, u"reject"_qs, app}, posted},
            {{u"assessment"_qs, u"clear"_qs}, posted},
            {{u"photos"_qs, u"picker"_qs, u"add"_qs, u"com.t.app"_qs}, posted},
            {{u"photos"_qs, u"picker"_qs, u"clear"_qs}, posted},
            {{u"encryption"_qs, u"on"_qs}, posted},
            {{u"encryption"_qs, u"convert"_qs, u"decrypt"_qs}, posted},
            {{u"encryption"_qs, u"pause"_qs, u"battery"_qs}, posted},
            {{u"encryption"_qs, u"resume"_qs}, posted},
            {{u"encryption"_qs, u"finish"_qs}, posted},
            {{u"encryption"_qs, u"off"_qs}, posted},
            {{u"encryption"_qs, u"escrow"_qs, u"allowed"_qs}, posted},
            {{u"encryption"_qs, u"mechanisms"_qs, u"personal"_qs}, posted},
            {{u"encryption"_qs, u"name"_qs, u"Disk"_qs}, posted},
            {{u"pref"_qs, u"force"_qs, u"com.t.app"_qs, u"Key"_qs, u"1"_qs}, posted},
            {{u"app"_qs, u"launch"_qs, u"com.t.app"_qs}, recorded},
            {{u"bookmark"_qs, u"revoke"_qs, u"com.t.app"_qs}, posted},
            {{u"bookmark"_qs, u"revoke"_qs, u"com.t.none"_qs}, recorded},  // nothing to post, one action
            {{u"bookmark"_qs, u"add"_qs, u"com.t.new"_qs, u"/tmp"_qs}, posted},
            {{u"bookmark"_qs, u"revoke"_qs, u"com.t.new"_qs}, posted},
            {{u"fileprovider"_qs, u"add"_qs, u"com.t.domain"_qs, u"Domain"_qs}, posted},
            {{u"fileprovider"_qs, u"remove"_qs, u"com.t.domain"_qs}, posted},
            {{u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.t.app"_qs, u"full"_qs}, posted},
            {{u"konsa"_qs, u"reset"_qs, u"kKonsaServiceCamera"_qs, u"com.t.app"_qs}, posted},
            {{u"ads"_qs, u"switch"_qs, u"disabled"_qs}, posted},
            {{u"ads"_qs, u"personalized"_qs, u"on"_qs}, posted},
            {{u"sensitive-content"_qs, u"available"_qs}, posted},
            {{u"netconfig"_qs, u"add"_qs, u"Office"_qs}, posted},
        };
        // One form for all: what was not posted, and why, said once.
        const QRegularExpression unposted(u"dovractl: the change was stored, but [^ ]+ could not be posted: "
                                          "cannot open [^\\n]+[.]journal: a folder, not a file\\n"_qs);
        for (const auto& [args, said] : verbs) {
            QString err;
            QVERIFY2(machine.dovractl(args, nullptr, &err) == 1, qPrintable(args.join(u' ')));
            QVERIFY2(err.contains(u"the change was stored, but"_qs) && err.contains(said) && err.count(u'\n') == 1,
                     qPrintable(args.join(u' ') + u": "_qs + err));
            QVERIFY2(said != posted || (unposted.match(err).hasMatch() && err.count(u"could not be posted"_qs) == 1),
                     qPrintable(args.join(u' ') + u": "_qs + err));
        }
        // The changes stay.
        QString out;
        QCOMPARE(machine.dovractl({u"user"_qs, u"list"_qs}, &out), 0);
        QVERIFY(out.contains(u"zed"_qs));
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"list"_qs}, &out), 0);
        QVERIFY(!out.contains(u"k2"_qs));
        QCOMPARE(machine.dovractl({u"bookmark"_qs, u"list"_qs}, &out), 0);
        QVERIFY(out.isEmpty());
    }

    // A line the disk takes only in part is taken back: the journal keeps its bytes, and what is
    // read later holds no part of it as a line of its own.
    void aLineThatDoesNotFitIsTakenBack()
    {
        TestMachine machine;
        const QString journal = machine.path() + u"/notifications/system.journal"_qs;
        const QByteArray before = FileBytes::read(journal);
        QString err;
        QCOMPARE(FullDisk::dovractl(machine.path(), {u"notify"_qs, u"post"_qs, u"com.orvane.test.does.not.fit"_qs},
                                    before.size() + 20, &err),
                 1);
        QVERIFY2(err.contains(journal) && err.count(u'\n') == 1, qPrintable(err));
        QCOMPARE(FileBytes::read(journal), before);

        Simulated::SimulatedActionLog& actions = machine.platform().actions();
        actions.record(u"open file://"_qs + MachineLayout::home(u"sam"_qs, u"first"_qs));
        const QStringList recorded = actions.recorded();
        {
            const FullDisk::InThisProcess full(QFileInfo(machine.platform().machine().actionsFile()).size() + 10);
            actions.record(u"open file://"_qs + MachineLayout::home(u"sam"_qs, u"a/longer/way"_qs));
        }
        actions.record(u"open file://"_qs + MachineLayout::home(u"sam"_qs, u"after"_qs));
        QCOMPARE(actions.recorded(), recorded + QStringList{u"open file://"_qs + MachineLayout::home(u"sam"_qs, u"after"_qs)});
    }

    void fourWritersAgainstARunningPaneLoseNothing()
    {
        constexpr int kWriters = 4;
        constexpr int kWrites = 200;
        TestMachine machine;
        PrivacyServicesProvider pane;
        QTRY_VERIFY(pane.didLoadKonsaServices());

        // Each writer is its own connection and its own journal writer, as another process would be.
        const Simulated::Machine layout(machine.path());
        const QString journal = machine.path() + u"/notifications/system.journal"_qs;
        std::vector<std::shared_ptr<Simulated::SimulatedNotificationCenter>> centers;
        std::vector<std::shared_ptr<Simulated::SimulatedKonsaService>> writers;
        for (int w = 0; w < kWriters; ++w) {
            centers.push_back(std::make_shared<Simulated::SimulatedNotificationCenter>(journal));
            writers.push_back(std::make_shared<Simulated::SimulatedKonsaService>(layout, nullptr, centers.back()));
        }
        QList<QFuture<QStringList>> runs;
        for (int w = 0; w < kWriters; ++w) {
            runs << QtConcurrent::run([writer = writers[size_t(w)], w] {
                QStringList failures;
                for (int i = 0; i < kWrites; ++i) {
                    const Platform::KonsaIdentity app{u"/Apps/w%1-%2.app"_qs.arg(w).arg(i), Platform::kKonsaIdentityPath};
                    if (writer->put(Simulated::SimulatedKonsaService::StoredRecord::make(KonsaServiceID::kKonsaServiceCamera, app,
                                                                                        Platform::kKonsaAuthorizationFull))
                        != Simulated::SimulatedKonsaService::WriteResult::Done)
                        failures << writer->lastError();
                }
                return failures;
            });
        }
        for (QFuture<QStringList>& run : runs) {
            while (!run.isFinished())
                QTest::qWait(20);  // the pane keeps running meanwhile
            QVERIFY2(run.result().isEmpty(), qPrintable(run.result().join(u'\n')));
        }
        QCOMPARE(machine.platform().konsa().allRecords(KonsaServiceID::kKonsaServiceCamera).size(), kWriters * kWrites);
        QTRY_COMPARE_WITH_TIMEOUT(pane.konsaIDToAppRecords().value(KonsaServiceID::kKonsaServiceCamera).size(),
                                  kWriters * kWrites, 60000);
    }
};

QTEST_MAIN(TestNotificationJournal)
#include "tst_NotificationJournal.moc"
