// The simulated hardened-mode manager's requests, Vernok's configuration, the user at the console,
// the cloud account's devices, and the dovractl verbs over them.

#include "TestMachine.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/CloudAccounts.h"
#include "Platform/Defaults.h"
#include "Platform/HardenedModeManager.h"
#include "Platform/IntegrityProtection.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"
#include "Platform/Simulated/SimulatedIntegrityProtection.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// One request's answer: the error (or none) and whether it came on another thread than the GUI's.
struct RequestAnswer {
    // QPromise can only be moved, so it is held through a shared pointer. That lets a
    // RequestAnswer be copied and returned, and lets the completion keep the promise alive on its
    // own.
    std::shared_ptr<QPromise<std::optional<Platform::Error>>> promise = std::make_shared<QPromise<std::optional<Platform::Error>>>();
    std::shared_ptr<std::atomic<bool>> offGuiThread = std::make_shared<std::atomic<bool>>(false);
    QFuture<std::optional<Platform::Error>> future;

    // start() puts the shared state into running before the future is taken, so wait() has
    // something running to wait for.
    RequestAnswer() { promise->start(); future = promise->future(); }
    Platform::HardenedModeManager::Completion completion() const
    {
        // The lambda copies the two pointers instead of capturing this, so it stays valid after
        // the RequestAnswer is copied or gone. gui is evaluated here, where completion() is
        // called, and not in the callback; the comparison would otherwise always find the same
        // thread.
        return [promise = promise, off = offGuiThread, gui = QThread::currentThread()](std::optional<Platform::Error> error) {
            *off = QThread::currentThread() != gui;
            // The flag is stored before the result is published, and the result before finish(). A
            // test that has returned from wait() can therefore read both.
            promise->addResult(error);
            promise->finish();
        };
    }
    // An empty optional means the request was accepted, so tests write QVERIFY(!answer.wait()) for
    // success. The wait has no time limit: a held request must be released before this is called.
    std::optional<Platform::Error> wait()
    {
        future.waitForFinished();
        return future.result();
    }
};

// Sends the request through the platform interface and returns at once, without waiting. The
// caller can then look at the pending future, as heldRequestsWaitForTheRelease does, or call
// wait().
RequestAnswer request(bool enabled, bool allDevices)
{
    RequestAnswer answer;
    Platform::hardenedMode().setEnabled(enabled, {{u"allDevices"_qs, allDevices}}, answer.completion());
    return answer;
}

// Runs a device-list request and waits for its callback (at most a second).
struct DeviceListResult {
    // Stays false in the default value that fetchDevices returns on a timeout, which tells "no
    // callback" apart from a callback that brought an error.
    bool called = false;
    std::optional<QList<Platform::AccountDevice>> devices;
    std::optional<Platform::AccountAuthenticationError> error;
};

// Polls with a deadline instead of waiting on the future, because one of the tested settings gives
// no callback at all. The loop sleeps without running events, so a callback that needed this
// thread's event loop would count as missing.
DeviceListResult fetchDevices(const QString& alternateDirectoryID)
{
    // The callback holds its own reference, so one that arrives after the deadline still finds a
    // live promise.
    auto promise = std::make_shared<QPromise<DeviceListResult>>();
    promise->start();
    QFuture<DeviceListResult> future = promise->future();
    // The controller is kept in a local until the wait is over. It is used without a null check,
    // so this helper must not be called once the device list is set to no-controller.
    const auto controller = Platform::accountAuthentication().makeController();
    Platform::DeviceListRequestContext context;
    context.alternateDirectoryID = alternateDirectoryID;
    controller->fetchDeviceList(context, [promise](auto devices, auto error) {
        promise->addResult(DeviceListResult{true, devices, error});
        promise->finish();
    });
    QDeadlineTimer deadline(1000);
    while (!future.isFinished() && !deadline.hasExpired())
        QThread::msleep(10);
    // result() would block on an unfinished future, so it is read only after the finished check.
    return future.isFinished() ? future.result() : DeviceListResult{};
}

// The dovractl verbs name the account this way, while the account store and the device list look
// it up by the alternate ID below. Both must belong to the same demo account, or changes made by a
// verb would not show up in the lookups.
const QString kDemoAccount = u"morgan.lee@example.org"_qs;
const QString kDemoAlternateID = u"nb-7c41e9a2f0d3"_qs;

} // namespace

// Each test first builds its own TestMachine, then changes its state through dovractl or
// m.platform() and checks the effect through the Platform functions that application code calls.
// The machine has to come first, since those functions answer for it.
class TestSimulatedHardenedMode : public QObject {
    Q_OBJECT

private slots:
    void aRequestIsTakenForTheNextStart()
    {
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        QVERIFY(!Platform::hardenedMode().enabled());
        RequestAnswer answer = request(true, true);
        QVERIFY(!answer.wait());
        // Meaningful only after wait(), since the completion is what sets it.
        QVERIFY(*answer.offGuiThread);
        // This process keeps the mode it started with; the machine starts with the new one.
        QVERIFY(!Platform::hardenedMode().enabled());
        // A second platform opened over the same directory stands for a process started after the
        // restart. It reads the stored mode, which is already on, while the first one still
        // reports off.
        QVERIFY(Simulated::SimulatedPlatform(m.path()).hardenedMode().enabled());
        // describe() reports the stored mode, so it says on although enabled() is still false
        // here. The comparison is exact, so the order of the lines matters as well.
        QCOMPARE(*m.platform().hardenedMode().describe(),
                 (QStringList{u"mode: on"_qs, u"request: turn on on all devices"_qs, u"restart requested"_qs}));
        QVERIFY(m.platform().actions().recorded().contains(u"hardened mode: turn on on all devices; restart requested"_qs));

        QString out;
        QCOMPARE(m.dovractl({u"bastra"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"mode: on\nrequest: turn on on all devices\nrestart requested\n"_qs);
        // The machine's own switch forgets the request.
        QCOMPARE(m.dovractl({u"bastra"_qs, u"off"_qs}), 0);
        QCOMPARE(m.dovractl({u"bastra"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"mode: off\n"_qs);
    }

    // The first three rows are refused because of who is at the console. The last two keep the
    // administrator morgan there, so the refusal can only come from the test control, and the code
    // changes from notPermitted to failed.
    void refusedRequests_data()
    {
        QTest::addColumn<QString>("consoleUser");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("standard user") << u"sam"_qs << QString() << int(Platform::HardenedModeManager::notPermitted);
        QTest::newRow("unknown user") << u"nobody"_qs << QString() << int(Platform::HardenedModeManager::notPermitted);
        QTest::newRow("no console user") << QString() << QString() << int(Platform::HardenedModeManager::notPermitted);
        QTest::newRow("refusing") << u"morgan"_qs << u"refuse"_qs << int(Platform::HardenedModeManager::failed);
        QTest::newRow("failing next") << u"morgan"_qs << u"fail next"_qs << int(Platform::HardenedModeManager::failed);
    }
    void refusedRequests()
    {
        QFETCH(QString, consoleUser);
        QFETCH(QString, how);
        QFETCH(int, code);
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        QVERIFY(m.platform().deviceFacts().setFact(u"ConsoleUser"_qs, consoleUser));
        // The two controls are set in different ways: refuse is switched on by a verb, while
        // failNextRequest() is armed on the object and is meant for a single request. Rows without
        // a control rely on the console user alone.
        if (how == u"refuse"_qs)
            QCOMPARE(m.dovractl({u"bastra"_qs, u"refuse"_qs, u"on"_qs}), 0);
        else if (how == u"fail next"_qs)
            m.platform().hardenedMode().failNextRequest();
        const std::optional<Platform::Error> error = request(true, true).wait();
        // QVERIFY leaves the test on failure, so the error can be dereferenced below.
        QVERIFY(error);
        QCOMPARE(error->domain, u"HardenedModeManager"_qs);
        QCOMPARE(error->code, code);
        // The demo machine starts with the mode off. A refused request must leave that line as it
        // was and add no restart line.
        QCOMPARE(m.platform().hardenedMode().describe()->first(), u"mode: off"_qs);
        QVERIFY(!m.platform().hardenedMode().describe()->contains(u"restart requested"_qs));
    }

    void heldRequestsWaitForTheRelease()
    {
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        // Holding has to begin before the request is sent, or the request could finish before the
        // check.
        m.platform().hardenedMode().holdRequests();
        RequestAnswer answer = request(false, false);
        // Gives a request that ignored the hold time to finish and be noticed.
        QThread::msleep(50);
        QVERIFY(!answer.future.isFinished());
        m.platform().hardenedMode().releaseRequests();
        QVERIFY(!answer.wait());
        QVERIFY(m.platform().hardenedMode().describe()->contains(u"request: turn off"_qs));
    }

    void vernokAndTheConsoleUser()
    {
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        const quint32 flag = Platform::IntegrityProtection::allowUnrestrictedFileSystem;
        // checkConfiguration() returns 0 when the flag is allowed and something else when it is
        // not. Unlike the hardened mode, the change made by the verb counts at once in the running
        // process.
        QVERIFY(Platform::integrityProtection().checkConfiguration(flag) != 0);
        QCOMPARE(m.dovractl({u"integrity"_qs, u"off"_qs}), 0);
        QCOMPARE(Platform::integrityProtection().checkConfiguration(flag), 0);

        QCOMPARE(Platform::administration().currentUser()->name, u"morgan"_qs);
        QVERIFY(Platform::administration().currentUser()->isAdministrator);
        QCOMPARE(m.dovractl({u"device"_qs, u"set"_qs, u"ConsoleUser"_qs, u"sam"_qs}), 0);
        QVERIFY(!Platform::administration().currentUser()->isAdministrator);
        // sam is a known user without administrator rights, so there is still a user to ask.
        // nobody is not known to the machine, so currentUser() comes back empty.
        QCOMPARE(m.dovractl({u"device"_qs, u"set"_qs, u"ConsoleUser"_qs, u"nobody"_qs}), 0);
        QVERIFY(!Platform::administration().currentUser());
    }

    // The steps build on each other: each fetch sees the devices and the answer setting left by
    // the verbs before it. The no-controller step has to stay last because fetchDevices needs a
    // controller.
    void accountDevicesAndTheirAnswers()
    {
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        const std::optional<Platform::AuthenticationAccount> account = Platform::accountStore().authenticationAccount(kDemoAlternateID);
        QVERIFY(account);
        QVERIFY(!account->needsToVerifyTerms);
        QCOMPARE(Platform::accountAuthentication().securityLevel(*account), qint64(4));
        QVERIFY(!Platform::accountStore().authenticationAccount(u"unknown"_qs));
        QCOMPARE(m.dovractl({u"account"_qs, u"terms"_qs, kDemoAccount, u"on"_qs}), 0);
        // The account is looked up again, because the copy above was taken before the verb changed
        // the terms.
        QVERIFY(Platform::accountStore().authenticationAccount(kDemoAlternateID)->needsToVerifyTerms);

        // The demo's two devices: another one and this computer.
        DeviceListResult result = fetchDevices(kDemoAlternateID);
        QVERIFY(result.called);
        QCOMPARE(result.devices->size(), 2);
        // This computer is the second entry. Its serial number is compared with the device fact,
        // so the two simulated sources have to agree.
        QCOMPARE(result.devices->at(1).serialNumber.value_or(QString()), Platform::deviceFacts().fact(u"SerialNumber"_qs).toString());

        QCOMPARE(m.dovractl({u"account"_qs, u"device"_qs, u"clear"_qs, kDemoAccount}), 0);
        // The dash in the serial number's place adds a device without one. With the list cleared
        // first, this is the only device left.
        QCOMPARE(m.dovractl({u"account"_qs, u"device"_qs, u"add"_qs, kDemoAccount, u"-"_qs, u"Tikvos"_qs, u"10.1"_qs,
                             u"--updated-ago"_qs, u"3600"_qs}),
                 0);
        result = fetchDevices(kDemoAlternateID);
        QCOMPARE(result.devices->size(), 1);
        const Platform::AccountDevice device = result.devices->first();
        QVERIFY(!device.serialNumber);
        QCOMPARE(device.operatingSystemName.value_or(QString()), u"Tikvos"_qs);
        // The age may be off by less than a minute to allow for a slow run: 3602 seconds gives a
        // difference of 2 and passes.
        QVERIFY(qAbs(device.lastUpdated->secsTo(QDateTime::currentDateTimeUtc()) - 3600) < 60);

        QCOMPARE(m.dovractl({u"account"_qs, u"device-list"_qs, u"error"_qs}), 0);
        result = fetchDevices(kDemoAlternateID);
        QVERIFY(result.called && !result.devices && result.error);
        QCOMPARE(m.dovractl({u"account"_qs, u"device-list"_qs, u"never"_qs}), 0);
        // This call uses up the full one-second deadline.
        QVERIFY(!fetchDevices(kDemoAlternateID).called);
        QCOMPARE(m.dovractl({u"account"_qs, u"device-list"_qs, u"no-controller"_qs}), 0);
        QVERIFY(!Platform::accountAuthentication().makeController());
    }

    void refusedVerbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown account") << QStringList{u"account"_qs, u"terms"_qs, u"nobody"_qs, u"on"_qs};
        QTest::newRow("device of unknown account")
            << QStringList{u"account"_qs, u"device"_qs, u"add"_qs, u"nobody"_qs, u"S1"_qs, u"Telvos"_qs, u"17"_qs};
        QTest::newRow("negative age") << QStringList{u"account"_qs, u"device"_qs,       u"add"_qs, kDemoAccount, u"S1"_qs,
                                                     u"Telvos"_qs,  u"17"_qs,           u"--updated-ago"_qs, u"-5"_qs};
        QTest::newRow("unknown answer") << QStringList{u"account"_qs, u"device-list"_qs, u"sometimes"_qs};
        QTest::newRow("unknown type") << QStringList{u"pref"_qs, u"set"_qs, u"d"_qs, u"k"_qs, u"1"_qs, u"--type"_qs, u"date"_qs};
        // The text 1 is refused for a Boolean, while preferenceValuesKeepTheirType shows that true
        // is taken.
        QTest::newRow("not a Boolean") << QStringList{u"pref"_qs, u"set"_qs, u"d"_qs, u"k"_qs, u"1"_qs, u"--type"_qs, u"bool"_qs};
        QTest::newRow("refuse without on or off") << QStringList{u"bastra"_qs, u"refuse"_qs};
    }
    void refusedVerbs()
    {
        QFETCH(QStringList, args);
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        QString err;
        // The exit code must be non-zero and a reason must be printed; its wording is left open.
        QVERIFY(m.dovractl(args, nullptr, &err) != 0);
        QVERIFY(!err.trimmed().isEmpty());
    }

    void preferenceValuesKeepTheirType()
    {
        TestMachine m;
        QCOMPARE(m.dovractl({u"pref"_qs, u"set"_qs, u"com.orvane.commerce"_qs, u"MelodraStoreDemoMode"_qs, u"1"_qs,
                             u"--type"_qs, u"string"_qs}),
                 0);
        const QVariant text = Platform::defaults().value(u"com.orvane.commerce"_qs, u"MelodraStoreDemoMode"_qs);
        QCOMPARE(text.typeId(), QMetaType::QString);
        // The same text without --type is stored as an integer. The string type of the earlier
        // value does not carry over.
        QCOMPARE(m.dovractl({u"pref"_qs, u"set"_qs, u"com.orvane.commerce"_qs, u"MelodraStoreDemoMode"_qs, u"1"_qs}), 0);
        QCOMPARE(Platform::defaults().value(u"com.orvane.commerce"_qs, u"MelodraStoreDemoMode"_qs).typeId(), QMetaType::LongLong);
        QCOMPARE(m.dovractl({u"pref"_qs, u"set"_qs, u"d"_qs, u"k"_qs, u"true"_qs, u"--type"_qs, u"bool"_qs}), 0);
        QCOMPARE(Platform::defaults().value(u"d"_qs, u"k"_qs), QVariant(true));
        // The requested type decides, not the look of the text: 2 becomes a double and replaces
        // the Boolean under the same key.
        QCOMPARE(m.dovractl({u"pref"_qs, u"set"_qs, u"d"_qs, u"k"_qs, u"2"_qs, u"--type"_qs, u"real"_qs}), 0);
        QCOMPARE(Platform::defaults().value(u"d"_qs, u"k"_qs).typeId(), QMetaType::Double);
    }
};

// The tests need no GUI application object. The .moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestSimulatedHardenedMode)
#include "tst_SimulatedHardenedMode.moc"
