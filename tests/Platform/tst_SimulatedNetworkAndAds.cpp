// The simulated network-extension configuration store (loads, saves, change handlers, damaged and
// mis-shaped files, test controls), the ad-tracking settings, the users' UUIDs and the user this
// process runs as, and the dovractl verbs over them.

#include "TestMachine.h"

#include "Platform/AdTracking.h"
#include "Platform/DirectoryService.h"
#include "Platform/NetworkConfigurationStore.h"
#include "Platform/Platform.h"
#include "Platform/ProcessInfo.h"
#include "Platform/Simulated/SimulatedAdTracking.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedNetworkConfigurationStore.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

#include <atomic>

using Platform::NetworkConfiguration;
using Platform::NetworkPathRule;
using Simulated::SimulatedNetworkConfigurationStore;

namespace {

// The answer of one load, carried out of the completion handler to the waiting test. A load that
// works fills configurations, one that fails fills error.
struct Loaded {
    std::optional<QList<NetworkConfiguration>> configurations;
    std::optional<Platform::Error> error;
    // Whether the handler ran on a thread of the pool given to the load. Only the handler itself
    // can tell, so it is recorded there and not after the wait.
    bool onQueue = false;
};

// Loads on a queue of the test's and waits for the answer.
Loaded load(QThreadPool& queue)
{
    // QPromise can be moved but not copied. The shared pointer lets the handler be copied and
    // keeps the promise alive until the answer has come.
    auto promise = std::make_shared<QPromise<Loaded>>();
    // Started before the wait, because QFuture's waiting relies on the started state to know that
    // there is something to wait for.
    promise->start();
    QFuture<Loaded> future = promise->future();
    Platform::networkConfigurations().loadAllConfigurations(
        &queue, [promise, &queue](std::optional<QList<NetworkConfiguration>> configurations, std::optional<Platform::Error> error) {
            // The result goes in before finish(): finishing wakes the waiter, and a result added
            // afterwards would be dropped.
            promise->addResult(Loaded{configurations, error, queue.contains(QThread::currentThread())});
            promise->finish();
        });
    // This thread runs no event loop while it waits, so the handler has to come on another thread
    // or within the call itself. One queued to this thread would never run.
    future.waitForFinished();
    return future.result();
}

// Saves and waits for the answer in the same way as load(). An empty optional means success, so
// !save(x) reads as "x was stored".
std::optional<Platform::Error> save(const NetworkConfiguration& configuration)
{
    auto promise = std::make_shared<QPromise<std::optional<Platform::Error>>>();
    promise->start();
    QFuture<std::optional<Platform::Error>> future = promise->future();
    // No queue is named here, since the tests of saving do not ask which thread the answer comes
    // on.
    Platform::networkConfigurations().saveConfiguration(configuration, nullptr, [promise](std::optional<Platform::Error> error) {
        promise->addResult(error);
        promise->finish();
    });
    future.waitForFinished();
    return future.result();
}

// Builds a rule for a signing identifier. Whether there is a preference and what it says are
// separate: (true, false) is an explicit allow, (true, true) a deny.
NetworkPathRule rule(const QString& signingIdentifier, bool set, bool deny)
{
    NetworkPathRule rule = NetworkPathRule::withSigningIdentifier(signingIdentifier);
    rule.multicastPreferenceSet = set;
    rule.denyMulticast = deny;
    return rule;
}

// The file's bytes, or an empty array when it cannot be opened. A missing and an empty file
// therefore look alike, and a test that has to tell them apart asks QFile::exists().
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's content; a short write counts as failure. The QFile closes on return, so the
// bytes are out of its buffer before the store reads the file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// Each test works on a machine of its own and looks at the same store from three sides: the
// Platform interface the program uses, the dovractl verbs, and the bytes of the file between them.
class TestSimulatedNetworkAndAds : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // The simulated class rather than the interface, because the test controls exist only there.
    // The reference is good until cleanup().
    SimulatedNetworkConfigurationStore& store() { return machine->platform().networkConfigurations(); }
    // Where the tests plant damaged content and check afterwards that nothing was written over it.
    QString configurationsFile() const { return machine->path() + u"/networkconfigurations.json"_qs; }

private slots:
    // Runs before each test function and again for each data row, so no row sees what an earlier
    // one stored.
    void init() { machine = std::make_unique<TestMachine>(); }
    // Without this, init() would build the next machine before the assignment destroyed the last
    // one, and two would stand at once for a moment.
    void cleanup() { machine.reset(); }

    // A saved configuration replaces the one with its name and loads back on the caller's queue;
    // every stored change runs the change handlers, dovractl's included.
    void savesLoadsAndAnnounces()
    {
        // The registration outlives the test function.
        const auto counted = std::make_shared<std::atomic<int>>(0);
        // A short name for reading the count; the handler's own copy of the pointer keeps it
        // alive. It is atomic so that it may be raised on a thread other than the one reading it.
        std::atomic<int>& changes = *counted;
        Platform::networkConfigurations().addChangeHandler(nullptr, [counted] { ++*counted; });
        QThreadPool queue;
        queue.setMaxThreadCount(1);
        // Before the first save there is no file, and that reads as an empty list, not as an
        // error.
        QVERIFY(load(queue).configurations->isEmpty());

        NetworkConfiguration first{u"first"_qs, Platform::NetworkPathController{QList{rule(u"com.example.a"_qs, true, false)}}};
        QVERIFY(!save(first));
        // The change handlers may run after save() has its answer, so the count is waited for.
        QTRY_COMPARE(changes.load(), 1);
        NetworkConfiguration second{u"second"_qs, std::nullopt};
        QVERIFY(!save(second));
        // The same name with a changed rule: the third save replaces the first entry instead of
        // adding another, so three changes leave two configurations.
        first.pathController->pathRules->first().denyMulticast = true;
        QVERIFY(!save(first));
        QTRY_COMPARE(changes.load(), 3);

        const Loaded loaded = load(queue);
        QVERIFY(loaded.onQueue);
        QVERIFY(!loaded.error);
        // The replaced configuration keeps its place. Removing it and appending it again would
        // give second, first.
        QCOMPARE(*loaded.configurations, (QList<NetworkConfiguration>{first, second}));

        QString out;
        // The second configuration was saved without a path controller, so the verb has to make
        // one to hold the rule.
        QCOMPARE(machine->dovractl({u"netconfig"_qs, u"rule"_qs, u"second"_qs, u"--path"_qs, u"/Apps/Tool"_qs, u"deny"_qs}), 0);
        // The change was made through dovractl and reaches this process by the system center's
        // journal. Reading it now saves waiting for the next regular look.
        machine->platform().systemCenter().pollJournal();
        QTRY_COMPARE(changes.load(), 4);
        QCOMPARE(machine->dovractl({u"netconfig"_qs, u"list"_qs}, &out), 0);
        // A dash fills the column a rule does not use: the path for a rule by signing identifier,
        // the identifier for a rule by path.
        QCOMPARE(out, u"configuration\tfirst\t1\n"
                      "rule\tfirst\tcom.example.a\t-\tdeny\n"
                      "configuration\tsecond\t1\n"
                      "rule\tsecond\t-\t/Apps/Tool\tdeny\n"_qs);
    }

    // A configuration without a name, or naming something with a control character, is refused.
    void refusesWhatCannotBeStored()
    {
        // value_or() keeps the comparison from reading an empty optional should the save succeed.
        QCOMPARE(save(NetworkConfiguration{}).value_or(Platform::Error{}).code, int(Platform::NetworkConfigurationStore::invalid));
        NetworkConfiguration hostile{u"x"_qs, Platform::NetworkPathController{QList{rule(u"a\nb"_qs, true, false)}}};
        QCOMPARE(save(hostile).value_or(Platform::Error{}).code, int(Platform::NetworkConfigurationStore::invalid));
        // The first accepted save makes the file, so its absence shows that both refusals came
        // before any writing.
        QVERIFY(!QFile::exists(configurationsFile()));
    }

    // Each row is a file that cannot be taken as a whole. A file of no bytes counts as damaged,
    // unlike a missing one, which loads as an empty list.
    void damagedFileIsAnError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{ \"version\": 1, ");
        QTest::newRow("another version") << QByteArray(R"({"version": 2, "configurations": []})");
        QTest::newRow("configurations not a list") << QByteArray(R"({"version": 1, "configurations": {}})");
        QTest::newRow("empty") << QByteArray();
    }
    // Every load fails, and nothing is written over the file.
    void damagedFileIsAnError()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(configurationsFile(), bytes));
        QThreadPool queue;
        const Loaded loaded = load(queue);
        QVERIFY(!loaded.configurations);
        QCOMPARE(loaded.error.value_or(Platform::Error{}).code, int(Platform::NetworkConfigurationStore::unreadable));
        // The configuration itself is valid. The save fails because it must keep what the file
        // already holds, and that cannot be read.
        QCOMPARE(save(NetworkConfiguration{u"x"_qs, std::nullopt}).value_or(Platform::Error{}).code,
                 int(Platform::NetworkConfigurationStore::unwritable));
        QString err;
        QCOMPARE(machine->dovractl({u"netconfig"_qs, u"add"_qs, u"x"_qs}, nullptr, &err), 1);
        QVERIFY(err.contains(configurationsFile()));
        // Three calls have met the file by now, a load, a save and a verb, and it still has to be
        // the same byte for byte.
        QCOMPARE(fileBytes(configurationsFile()), bytes);
    }

    // Entries of the wrong shape are skipped when read; a configuration skipped stays in the file.
    void misShapedEntriesAreSkipped()
    {
        // Of the four entries only "good" is read: the others are a string, an object whose name
        // is a number, and one whose controller is a list. Of the four rules in "good" only the
        // first is read; the others have a text for a boolean, a control character in the
        // identifier, and a number for an object.
        QVERIFY(writeFile(configurationsFile(), R"({"version": 1, "configurations": [
            "not an object",
            {"name": 7},
            {"name": "good", "pathController": {"pathRules": [
                {"signingIdentifier": "com.example.a", "multicastPreferenceSet": true},
                {"signingIdentifier": "com.example.b", "denyMulticast": "yes"},
                {"signingIdentifier": "bad\u0007id", "multicastPreferenceSet": true},
                12]}},
            {"name": "bad controller", "pathController": []}
        ]})"));
        QThreadPool queue;
        const Loaded loaded = load(queue);
        QCOMPARE(loaded.configurations->size(), 1);
        // The stored rule has no denyMulticast, and the missing key reads as false.
        QCOMPARE(loaded.configurations->first().pathController->pathRules,
                 (QList<NetworkPathRule>{rule(u"com.example.a"_qs, true, false)}));

        // Saving rewrites the file, and the entries that loading skipped have to be carried over
        // as they stood.
        QVERIFY(!save(NetworkConfiguration{u"new"_qs, std::nullopt}));
        const QByteArray after = fileBytes(configurationsFile());
        QVERIFY(after.contains("not an object"));
        QVERIFY(after.contains("bad controller"));
        // "good" and "new"; the skipped entries are in the file but still not handed out.
        QCOMPARE(load(queue).configurations->size(), 2);
    }

    // Each control is used up by one call: the next load or save fails and the one after it works
    // again.
    void testControlsFailTheNextCall()
    {
        QThreadPool queue;
        store().failNextLoad();
        QVERIFY(load(queue).error);
        QVERIFY(load(queue).configurations);
        store().failNextSave();
        // Here the error is the wanted outcome, so there is no negation as in the other tests.
        QVERIFY(save(NetworkConfiguration{u"x"_qs, std::nullopt}));
        QVERIFY(!save(NetworkConfiguration{u"x"_qs, std::nullopt}));
    }

    // The rows count on the configuration "cfg" that the test adds first: it makes "twice" a
    // duplicate and lets "unset of no rule" get as far as looking for the rule. The reason is a
    // part of the expected message.
    void netconfigVerbsRefuse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such configuration") << QStringList{u"rule"_qs, u"none"_qs, u"--signing"_qs, u"a"_qs, u"allow"_qs} << u"no configuration"_qs;
        QTest::newRow("bad decision") << QStringList{u"rule"_qs, u"cfg"_qs, u"--signing"_qs, u"a"_qs, u"maybe"_qs} << u"expected allow"_qs;
        QTest::newRow("unset of no rule") << QStringList{u"rule"_qs, u"cfg"_qs, u"--path"_qs, u"/x"_qs, u"unset"_qs} << u"no rule"_qs;
        QTest::newRow("name with a line break") << QStringList{u"add"_qs, u"a\nb"_qs} << u"configuration name"_qs;
        QTest::newRow("twice") << QStringList{u"add"_qs, u"cfg"_qs} << u"exists"_qs;
        QTest::newRow("remove unknown") << QStringList{u"remove"_qs, u"none"_qs} << u"no configuration"_qs;
    }
    void netconfigVerbsRefuse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QCOMPARE(machine->dovractl({u"netconfig"_qs, u"add"_qs, u"cfg"_qs}), 0);
        // Taken after "cfg" is added, so the comparison at the end sees only what the refused verb
        // did.
        const QByteArray before = fileBytes(configurationsFile());
        QString err;
        QCOMPARE(machine->dovractl(QStringList{u"netconfig"_qs} + args, nullptr, &err), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QCOMPARE(fileBytes(configurationsFile()), before);
    }

    // New users get a UUID of the standard form; the process runs as the console user.
    void usersHaveUUIDs()
    {
        QString error;
        auto& directory = machine->platform().directory();
        QVERIFY(directory.addUser(u"ada"_qs, {}, "pw-one", true, &error));
        QVERIFY(directory.addUser(u"bo"_qs, {}, "pw-two", false, &error));
        const Platform::UserRecord ada = *directory.user(u"ada"_qs);
        const Platform::UserRecord bo = *directory.user(u"bo"_qs);
        // Anchored, so the whole string has to match: 8, 4, 4, 4 and 12 upper-case hexadecimal
        // digits with hyphens between them.
        static const QRegularExpression form(QRegularExpression::anchoredPattern(u"[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"_qs));
        QVERIFY(form.match(ada.uuid).hasMatch());
        QVERIFY(ada.uuid != bo.uuid);
        QCOMPARE(directory.user(ada.userID, false)->uuid, ada.uuid);

        // Two users exist, but none is at the console yet, so there is no user to name.
        QVERIFY(!Platform::processInfo().realUserID());
        QVERIFY(machine->platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"bo"_qs));
        QCOMPARE(Platform::processInfo().realUserID(), std::optional<unsigned>(bo.userID));

        QString out;
        QCOMPARE(machine->dovractl({u"user"_qs, u"list"_qs}, &out), 0);
        // The tabs on both sides make sure the UUID is a whole field of the line and not a part of
        // another.
        QVERIFY2(out.contains(u"\t"_qs + ada.uuid + u"\t"_qs), qPrintable(out));
    }

    // The settings, the switch's states and the announcement of each change.
    void adTracking()
    {
        auto& distributed = machine->platform().distributedCenter();
        // Counts over the whole journal at each call, so the numbers below are running totals. The
        // journal is read directly, with no observer to wait for.
        const auto announcements = [&] {
            int n = 0;
            for (const auto& entry : distributed.journal())
                n += entry.name == u"PersonalizedAdsPreferenceDidChange"_qs;
            return n;
        };
        // One reference serves the whole test, so its answers have to follow the changes that
        // dovractl makes behind it.
        const Platform::AdTracking& tracking = Platform::adTracking();
        QVERIFY(!tracking.personalizedAds());
        QVERIFY(tracking.isPersonalizedAdsSwitchShown() && tracking.isPersonalizedAdsSwitchUsable());

        QCOMPARE(machine->dovractl({u"ads"_qs, u"personalized"_qs, u"on"_qs}), 0);
        QVERIFY(tracking.personalizedAds());
        QCOMPARE(announcements(), 1);
        QCOMPARE(machine->dovractl({u"ads"_qs, u"personalized"_qs, u"on"_qs}), 0);
        QCOMPARE(announcements(), 1);  // no change, no announcement
        QCOMPARE(machine->dovractl({u"ads"_qs, u"switch"_qs, u"disabled"_qs}), 0);
        QVERIFY(tracking.isPersonalizedAdsSwitchShown() && !tracking.isPersonalizedAdsSwitchUsable());
        QCOMPARE(machine->dovractl({u"ads"_qs, u"switch"_qs, u"hidden"_qs}), 0);
        QVERIFY(!tracking.isPersonalizedAdsSwitchShown());
        // One for turning the ads on, one for disabled and one for hidden; the repeated "on" added
        // nothing.
        QCOMPARE(announcements(), 3);
        QCOMPARE(machine->dovractl({u"ads"_qs, u"switch"_qs, u"gone"_qs}), 1);

        // A failed write is reported by the return value, and the setting keeps the value it had.
        machine->platform().adTracking().failNextWrite();
        QVERIFY(!Platform::adTracking().setPersonalizedAds(false));
        QVERIFY(tracking.personalizedAds());
    }
};

QTEST_MAIN(TestSimulatedNetworkAndAds)
#include "tst_SimulatedNetworkAndAds.moc"
