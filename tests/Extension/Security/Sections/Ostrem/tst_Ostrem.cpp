/*
 * Drives the encryption model on a simulated machine and checks the outcome in the model, in the
 * disk service and in the log. A flip of the switch runs through a password prompt and sometimes
 * an alert to the service, and the new state comes back when the status is read again. The other
 * road, promptThenToggle() and promptThenAddressMultiUsers(), hands the work to the shared engine,
 * which ScriptedEngine replaces. Tests adjust the machine first, then call setUp(), and mostly
 * queue the answers to prompts and alerts before the step that asks for them. Password manager,
 * alert presenter and engine are process-wide, so they are reset between tests.
 */
#include "LogCapture.h"
#include "TestMachine.h"

#include "Authentication/PasswordManager.h"
#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/OstremTexts.h"
#include "DiskEncryption/SentivaPrefInterface.h"
#include "DiskEncryption/ZVFSController.h"
#include "Security/Sections/Ostrem/Ostrem.h"

#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedTrustCircle.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Status = OstremMigrationStatus;
using Running = OstremMigrationStatus::RunningStatus;

namespace {

// In milliseconds, and an upper limit: the waits poll and return as soon as their condition holds.
constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// A machine with an administrator (ada), a window, and a model that has set itself up.
struct Fixture {
    // The model is declared last and so destroyed first, while the machine and the window it uses
    // still exist.
    TestMachine machine;
    QQuickWindow window;
    std::unique_ptr<Ostrem> ostrem;

    // The keys matter only for an encrypted volume; otherwise they are ignored and the volume
    // starts without any set here.
    explicit Fixture(bool encrypted = false, Platform::RecoveryMechanisms keys = Platform::RecoveryMechanism::personal)
    {
        QString error;
        machine.platform().directory().addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        if (encrypted) {
            service().setEnabled(true, &error);
            service().setMechanisms(keys, &error);
        }
        // Creates the native window without showing it.
        window.create();
        // The manager and the presenter outlive the fixture. Credentials cached by an earlier test
        // would answer a prompt this test expects to see, and old alerts would be counted among
        // its own.
        PasswordManager::shared().reset();
        OstremAlertPresenter::shared().resetForTesting();
    }
    // Made apart, so that a test can change the machine first.
    bool setUp()
    {
        // The set-up runs asynchronously, hence the wait. The result is false if it has not ended
        // within kSlow, so callers wrap it in QVERIFY.
        ostrem = std::make_unique<Ostrem>();
        ostrem->setWindow(&window);
        return QTest::qWaitFor([this] { return !ostrem->isSettingUpVolmar(); }, kSlow);
    }
    // Re-reads the status on every tick of the model's timer, as the page does while it is shown
    // (the model itself only keeps the timer).
    void readOnEveryTick()
    {
        // The model can replace its publisher, and a connection to the old one would hear no more
        // ticks, so listen runs again on each change. The model is the context object, which ends
        // the connections with it. Call this after setUp(), since it needs the model.
        const auto listen = [this] {
            QObject::connect(ostrem->encryptionStatusTimerPublisher(), &EncryptionStatusTimerPublisher::tick,
                             ostrem.get(), [this] { ostrem->refreshStatus(); });
        };
        listen();
        QObject::connect(ostrem.get(), &Ostrem::encryptionStatusTimerPublisherChanged, ostrem.get(), listen);
    }
    Simulated::SimulatedDiskEncryptionService& service() { return machine.platform().diskEncryption(); }
    // Works before the prompt opens as well as while it is showing; the name and password are
    // those of the administrator added in the constructor.
    void answerPrompt() { machine.platform().prompts().answerNextPrompt(u"ada"_qs, "right horse"); }
    static OstremAlertPresenter& alerts() { return OstremAlertPresenter::shared(); }
    // What `dovractl encryption show` prints, read in this process (the tool is tested apart).
    QString show()
    {
        // Reads the service and not the model, so a test can hold one against the other. A failed
        // read falls back to a default status.
        const auto status = service().readStatus(nullptr).value_or(Platform::DiskEncryptionHandle::Status{});
        QStringList keys;
        // The fixed order keeps the output stable when a volume has several keys, which are joined
        // by commas.
        for (auto mechanism : {Platform::RecoveryMechanism::personal, Platform::RecoveryMechanism::institutional,
                               Platform::RecoveryMechanism::deviceManagement}) {
            if (status.mechanisms.testFlag(mechanism))
                keys.append(Simulated::SimulatedDiskEncryptionService::mechanismName(mechanism));
        }
        // For a volume being encrypted with a personal key this gives
        // "enabled\ton\nkeys\tpersonal\nconversion\tencrypt\trunning\t\n". Tests search for pieces
        // with their tabs and line ends, so "keys\tpersonal\n" also proves that no second key
        // follows.
        QString out = u"enabled\t"_qs + (status.enabled ? u"on"_qs : u"off"_qs) + u"\nkeys\t"_qs
            + (keys.isEmpty() ? u"-"_qs : keys.join(u',')) + u"\nconversion\t"_qs;
        if (const auto conversion = service().conversion(nullptr))
            out += conversion->kind == Simulated::SimulatedDiskEncryptionService::ConversionKind::encrypt
                ? u"encrypt\trunning\t"_qs
                : u"decrypt\trunning\t"_qs;
        else
            out += u"-"_qs;
        return out + u'\n';
    }
};

// The lists are plain fields for the test to fill, and hasFetched() is constantly true, so the
// table never looks as if it were still loading.
class ScriptedTable final : public FDEMultiUserTableDatasource {
public:
    UserList locked;
    QList<LocalUser> empty;
    UserList lockedOutUsers() const override { return locked; }
    QList<LocalUser> emptyPasswordUsers() const override { return empty; }
    bool hasFetched() const override { return true; }
};

FDEUser::LocalUser localUser(const QString& name, const QString& fullName)
{
    FDEUser::LocalUser user;
    user.record.name = name;
    user.record.fullName = fullName;
    return user;
}

// The engine as a test drives it: it records its requests and the credentials it was lent.
class ScriptedEngine final : public ZVFSController {
public:
    // One request as it arrived, with the credentials copied at that moment, because the engine
    // gives them up when the request ends.
    struct Toggle {
        bool turnOn = false;
        bool fromNimbra = false;
        QString name;
        QString password;
    };
    QList<Toggle> toggles;
    int enableUsersCalls = 0;
    // Kept instead of called, so the test chooses when a request finishes. Both kinds of request
    // store it here, and the later one replaces the earlier.
    StatusHandler handler;
    ScriptedTable table;
    bool hasTable = true;

    // Being alive is what makes it the shared engine: a test has an engine from this declaration
    // to the end of its scope. Two at once would not work, as the first one destroyed clears the
    // pointer for both.
    ScriptedEngine() { ZVFSController::setShared(this); }
    ~ScriptedEngine() override { ZVFSController::setShared(nullptr); }

    void fdeToggle(bool turnOn, bool comingFromNimbra, StatusHandler statusHandler) override
    {
        // With nothing lent, name and password are recorded as empty strings, so a test that
        // compares them also proves that the loan took place before the call.
        const auto& lent = unlockCredentials();
        toggles.append({turnOn, comingFromNimbra, lent ? lent->name : QString(), lent ? lent->password : QString()});
        handler = std::move(statusHandler);
    }
    void enableUsers(StatusHandler done) override
    {
        ++enableUsersCalls;
        handler = std::move(done);
    }
    FDEMultiUserTableDatasource* multiUsersTableDatasource() const override
    {
        // The cast is needed because a const method must return a non-const pointer. The table
        // stays a member of the engine, so the pointer is valid only as long as the engine; null
        // plays an engine without a table.
        return hasTable ? const_cast<ScriptedTable*>(&table) : nullptr;
    }
    // Opens endRequest() to the tests; afterwards unlockCredentials() holds nothing.
    void end() { endRequest(); }
};

} // namespace

class TestOstrem : public QObject {
    Q_OBJECT

private slots:
    // These tests hand the model engines of their own.
    void initTestCase() { SentivaPrefInterface::setLoadingEnabled(false); }
    // Runs before each test and each data row. Without an engine the switch works on the disk
    // service directly, and engineRoad can check what happens when none is there.
    void init() { ZVFSController::setShared(nullptr); }

    // The switch's whole road: prompt, key, enable, the conversion in the machine, the sheet.
    void switchTurnsEncryptionOn_data()
    {
        QTest::addColumn<int>("peers");
        QTest::addColumn<bool>("escrow");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("no trusted peer") << 0 << false << u"personal"_qs << true;
        // One peer is still too few to do without the sheet; with two the key is made but not
        // shown.
        QTest::newRow("one trusted peer") << 1 << false << u"personal"_qs << true;
        QTest::newRow("two trusted peers") << 2 << false << u"personal"_qs << false;
        // Escrow changes the kind of key to device management, and no sheet appears although there
        // is no trusted peer.
        QTest::newRow("escrow allowed") << 0 << true << u"devicemanagement"_qs << false;
    }
    void switchTurnsEncryptionOn()
    {
        QFETCH(int, peers);
        QFETCH(bool, escrow);
        QFETCH(QString, keys);
        QFETCH(bool, sheet);
        Fixture f;
        // The three settings are made before setUp(), so the model finds them in place when it
        // first reads the machine.
        QVERIFY(f.service().setEnabled(false, nullptr));
        QVERIFY(f.machine.platform().trustCircle().setTrustedPeers(peers, nullptr));
        QVERIFY(f.service().setEscrowAllowed(escrow, nullptr));
        QVERIFY(f.setUp());
        // Without this no one would read the status again after the conversion ends, and the wait
        // for finishedConverting() below would run out.
        f.readOnEveryTick();
        QVERIFY(!f.ostrem->isOn());
        LogCapture log;
        // The answer is queued before the flip, ready for the prompt that the flip opens.
        f.answerPrompt();
        f.ostrem->setOstremToggleState(true);
        // The switch shows the position asked for at once, while isOn() waits until the volume is
        // really enabled.
        QVERIFY(f.ostrem->ostremToggleState());
        QTRY_VERIFY_WITH_TIMEOUT(f.ostrem->isOn(), kSlow);
        const QString shown = f.show();
        QVERIFY2(shown.contains(u"enabled\ton\n"_qs), qPrintable(shown));
        QVERIFY2(shown.contains(u"keys\t"_qs + keys + u'\n'), qPrintable(shown));
        QVERIFY2(shown.contains(u"conversion\tencrypt\trunning\t"_qs), qPrintable(shown));
        QCOMPARE(f.ostrem->showRecoveryKeySheet(), sheet);
        // The volume converts: so says the model until the volume says it is done.
        QCOMPARE(f.ostrem->migrationStatus(), Status::converting(Running::running));
        QVERIFY(!f.ostrem->hasCompletedMigration());
        QVERIFY(f.ostrem->encryptionStatusTimerCancellable());
        QVERIFY(f.ostrem->ostremToggleState());
        // Simulated time jumps over the whole conversion, so the test does not wait for it. The
        // ticks start an asynchronous read, hence the polling on the next line.
        f.machine.advance(std::chrono::seconds(Simulated::SimulatedDiskEncryptionService::kDefaultConversionSeconds));
        QTRY_COMPARE(f.ostrem->migrationStatus(), Status::finishedConverting());
        QVERIFY(f.ostrem->hasCompletedMigration());
        QVERIFY(!f.ostrem->encryptionStatusTimerCancellable());
        QVERIFY(log.contains(u"Starting to toggle to true"_qs, QtInfoMsg));
        // The capture began before the prompt was answered, so it covers the whole way of the
        // password.
        QVERIFY(!log.messages().join(u'\n').contains(u"right horse"_qs));
    }

    void usersWithoutPasswordsAreNamed()
    {
        Fixture f;
        QString error;
        // The empty full name makes the alert fall back to the short name, “x”.
        QVERIFY(f.machine.platform().directory().addUserWithoutPassword(u"x"_qs, QString(), false, &error));
        QVERIFY(f.setUp());
        f.answerPrompt();
        // Queued before the flip, like the prompt's answer. The number is the index of the button,
        // and this alert has just one.
        f.alerts().answerNext(0);  // Cancel
        f.ostrem->setOstremToggleState(true);
        QTRY_COMPARE_WITH_TIMEOUT(f.alerts().shownAlerts().size(), 1, kSlow);
        const OstremAlert alert = f.alerts().shownAlerts().first();
        QCOMPARE(alert.messageText, u"Ostrem cannot be turned on when some users do not have passwords."_qs);
        QCOMPARE(alert.informativeText, u"The user “x” does not have a password set. All users must have passwords before Ostrem can be turned on."_qs);
        QCOMPARE(alert.buttons, QStringList{u"Cancel"_qs});
        // The refusal comes before anything is changed: the switch returns to off, and the service
        // has neither been enabled nor given a key.
        QTRY_VERIFY(!f.ostrem->ostremToggleState());
        QVERIFY(!f.ostrem->isOn());
        QVERIFY(f.show().contains(u"enabled\toff\n"_qs));
        QVERIFY(f.show().contains(u"keys\t-\n"_qs));
    }

    void emptyPasswordText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("text");
        const QString tail = u"All users must have passwords before Ostrem can be turned on."_qs;
        // Here the user without a password is the one who typed the credentials (u1 in both
        // places), so the text speaks of a failed attempt and drops the common ending.
        QTest::newRow("the administrator who asked") << 1 << u"u1"_qs
            << u"Ostrem couldn’t be enabled for the user “User 1”. Check to make sure this user has a working password and try again."_qs;
        QTest::newRow("another user") << 1 << u"ada"_qs << u"The user “User 1” does not have a password set. "_qs + tail;
        QTest::newRow("two") << 2 << u"ada"_qs << u"The users “User 1” and “User 2” do not have passwords set. "_qs + tail;
        QTest::newRow("three") << 3 << u"ada"_qs << u"The users “User 1”, “User 2”, and “User 3” do not have passwords set. "_qs + tail;
        // Up to three users are named in full; with five the first two are named and 5 - 2 = 3 are
        // counted.
        QTest::newRow("five") << 5 << u"ada"_qs << u"The users “User 1”, “User 2”, and 3 other users do not have passwords set. "_qs + tail;
    }
    void emptyPasswordText()
    {
        QFETCH(int, count);
        QFETCH(QString, shortName);
        QFETCH(QString, text);
        QList<Platform::DiskEncryptionUser> users;
        // Gives u1 "User 1", u2 "User 2" and so on; the texts name the users in list order.
        for (int i = 1; i <= count; ++i)
            users.append({u"u"_qs + QString::number(i), u"User "_qs + QString::number(i)});
        QCOMPARE(OstremTexts::emptyPasswordText(users, shortName), text);
    }

    // The key is deleted only once the volume is decrypted: a refused disable keeps it.
    void turningOff()
    {
        Fixture f(true);
        QVERIFY(f.setUp());
        QVERIFY(f.ostrem->isOn());
        LogCapture log;
        // Fails one call only, so the second attempt further down goes through with no change to
        // the service.
        f.service().controls().failNext(Simulated::SimulatedDiskEncryptionService::Call::disable);
        // Only one answer is queued in this test. If the second attempt opened a prompt it would
        // stay unanswered, and the wait for isOn() to turn false would run out.
        f.answerPrompt();
        f.alerts().answerNext(0);  // Turn Off Encryption
        f.ostrem->setOstremToggleState(false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"failed to disable Ostrem: DiskEncryption (-7): the volume cannot be decrypted now"_qs,
                                              QtCriticalMsg),
                                 kSlow);
        // After the failure the switch returns to what the volume still is.
        QTRY_VERIFY(f.ostrem->ostremToggleState());
        QVERIFY(f.ostrem->isOn());
        QVERIFY(f.show().contains(u"keys\tpersonal\n"_qs));
        QCOMPARE(f.alerts().shownAlerts().first().buttons, (QStringList{u"Turn Off Encryption"_qs, u"Cancel"_qs}));

        // Again, with the credentials the manager still holds: no prompt this time.
        f.alerts().answerNext(0);
        f.ostrem->setOstremToggleState(false);
        // isOn() turns false when decryption begins, not when it ends: the checks below find the
        // conversion still running and the key already removed.
        QTRY_VERIFY_WITH_TIMEOUT(!f.ostrem->isOn(), kSlow);
        QVERIFY(f.show().contains(u"keys\t-\n"_qs));
        QVERIFY(f.show().contains(u"conversion\tdecrypt\trunning\t"_qs));
        QCOMPARE(f.ostrem->migrationStatus(), Status::reverting(Running::running));
        QVERIFY(!f.ostrem->ostremToggleState());
    }

    void turnOffNotConfirmed()
    {
        Fixture f(true);
        QVERIFY(f.setUp());
        // An encrypted volume leaves the timer running after set-up. It is stopped here so that
        // the check below can show that a cancelled turn-off does not start it.
        f.ostrem->stopEncryptionStatusTimer();
        f.answerPrompt();
        f.alerts().answerNext(1);  // Cancel
        f.ostrem->setOstremToggleState(false);
        QTRY_COMPARE_WITH_TIMEOUT(f.alerts().shownAlerts().size(), 1, kSlow);
        // The alert is already counted when it is shown, and a cancelled flow gives no further
        // sign. The pause gives a flow that wrongly went on the time to change something.
        QTest::qWait(50);
        QCOMPARE(f.ostrem->migrationStatus(), Status::finishedConverting());
        QVERIFY(!f.ostrem->encryptionStatusTimerCancellable());
        QVERIFY(f.show().contains(u"enabled\ton\n"_qs));
        QVERIFY(f.ostrem->ostremToggleState());  // what is stored, at once
    }

    void cancelledPromptsPutTheSwitchBack()
    {
        Fixture f;
        QVERIFY(f.setUp());
        LogCapture log;
        // Without a window the prompt answers at once, inside the write.
        f.ostrem->setWindow(nullptr);
        // No wait follows: the cancellation has already put the switch back when the setter
        // returns.
        f.ostrem->setOstremToggleState(true);
        QVERIFY(!f.ostrem->ostremToggleState());
        QVERIFY(log.contains(u"Authentication canceled"_qs, QtInfoMsg));
        // With a window the answer comes later.
        f.ostrem->setWindow(&f.window);
        f.machine.platform().prompts().cancelNextPrompt();
        f.ostrem->setOstremToggleState(true);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ostrem->ostremToggleState(), kSlow);
        // One capture spans both halves, so the count is one line for each cancelled flip.
        QCOMPARE(log.count(u"Authentication canceled"_qs), 2);
        QVERIFY(f.show().contains(u"enabled\toff\n"_qs));
    }

    // With credentials to reuse and no window, the confirmation cannot be shown: dropped.
    void missingWindow()
    {
        Fixture f(true);
        QVERIFY(f.setUp());
        f.answerPrompt();
        // Used to fill the password cache. The later flip then passes the prompt without a window
        // and gets as far as the confirmation.
        f.ostrem->promptThenToggle(false);  // no engine: only the prompt
        // The cache fills only after the slow password check, so the window must not be removed
        // before this holds.
        QTRY_VERIFY_WITH_TIMEOUT(PasswordManager::shared().hasCachedPassword(), kSlow);
        LogCapture log;
        f.ostrem->setWindow(nullptr);
        f.ostrem->setOstremToggleState(false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"Missing window!"_qs, QtCriticalMsg), kSlow);
        QVERIFY(f.ostrem->ostremToggleState());
        QVERIFY(f.alerts().shownAlerts().isEmpty());
    }

    void aFlipWhileSettingUpIsRefused()
    {
        Fixture f;
        // A model of its own, because Fixture::setUp() returns only after the set-up has ended,
        // and the flip has to fall inside it.
        Ostrem ostrem;
        QSignalSpy changed(&ostrem, &Ostrem::ostremToggleStateChanged);
        ostrem.setOstremToggleState(true);
        QVERIFY(!ostrem.ostremToggleState());
        // The value has not changed, yet the signal is sent: a control that has already moved must
        // read the property again to spring back.
        QCOMPARE(changed.size(), 1);
        // Lets the set-up finish while the model and its machine still exist.
        QTRY_VERIFY_WITH_TIMEOUT(!ostrem.isSettingUpVolmar(), kSlow);
    }

    void migrationCompletion_data()
    {
        QTest::addColumn<Status>("previous");
        QTest::addColumn<Status>("next");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<bool>("logged");
        QTest::newRow("encrypted") << Status::converting(Running::running) << Status::finishedConverting() << true << false << true;
        QTest::newRow("decrypted") << Status::reverting(Running::running) << Status::finishedReverting() << true << false << true;
        // The conversion that was running and the state it ended in do not match, so this is not a
        // completion; the volume is on, and the timer starts.
        QTest::newRow("decrypting, then on") << Status::reverting(Running::running) << Status::finishedConverting() << false << true
                                            << true;
        QTest::newRow("paused") << Status::converting(Running::running) << Status::converting(Running::pausedThermal) << false
                                << true << true;
        // The volume is on with no conversion before it, as when the model first reads an
        // encrypted machine: logged, but not completed.
        QTest::newRow("on at start-up") << Status::finishedReverting() << Status::finishedConverting() << false << true << true;
        // Setting the same status again has no effect: no log line, and the stopped timer stays
        // stopped.
        QTest::newRow("unchanged") << Status::finishedReverting() << Status::finishedReverting() << false << false << false;
    }
    void migrationCompletion()
    {
        QFETCH(Status, previous);
        QFETCH(Status, next);
        QFETCH(bool, completed);
        QFETCH(bool, timer);
        QFETCH(bool, logged);
        Fixture f;
        QVERIFY(f.setUp());
        // This first change may start the timer and write to the log itself. The timer is stopped
        // and the capture opened after it, so that the checks see only the second change.
        f.ostrem->setMigrationStatus(previous);
        f.ostrem->stopEncryptionStatusTimer();
        LogCapture log;
        f.ostrem->setMigrationStatus(next);
        QCOMPARE(f.ostrem->hasCompletedMigration(), completed);
        QCOMPARE(f.ostrem->encryptionStatusTimerCancellable(), timer);
        QCOMPARE(log.contains(u"Ostrem finished migrating: "_qs + (completed ? u"true"_qs : u"false"_qs)), logged);
    }

    void startUp_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void startUp()
    {
        QFETCH(bool, encrypted);
        Fixture f(encrypted);
        // Opened before setUp(), because the lines under test are written during the set-up.
        LogCapture log;
        QVERIFY(f.setUp());
        QCOMPARE(f.ostrem->isOn(), encrypted);
        QCOMPARE(f.ostrem->ostremToggleState(), encrypted);
        QCOMPARE(f.ostrem->encryptionStatusTimerCancellable(), encrypted);
        // The model starts as finishedReverting. An encrypted volume is therefore a change and is
        // logged, while a volume that is off changes nothing.
        QCOMPARE(log.contains(u"Ostrem finished migrating: false"_qs), encrypted);
        QCOMPARE(f.ostrem->recoveryKeyStatus(), encrypted ? Ostrem::RecoveryKeyStatus::defaultOstrem : Ostrem::RecoveryKeyStatus::none);
        QCOMPARE(f.ostrem->recoveryKey().isEmpty(), !encrypted);
        // With no conversion the progress is 0.0 and not empty, in both rows.
        QCOMPARE(f.ostrem->migrationProgress(), std::optional<double>(0.0));
        // Expected for the encrypted row too: it tells the state the model starts from, before it
        // has read the volume.
        QVERIFY(log.contains(u"Ostrem on: false — status: finishedReverting"_qs, QtInfoMsg));
        if (!encrypted)
            return;
        QVERIFY(!log.messages().join(u'\n').contains(f.ostrem->recoveryKey()));  // never logged
        // The page re-reads on every tick; nothing changes and the timer keeps running.
        EncryptionStatusTimerPublisher* publisher = f.ostrem->encryptionStatusTimerPublisher();
        QSignalSpy ticks(publisher, &EncryptionStatusTimerPublisher::tick);
        // Three simulated seconds bring exactly one tick. This test does not call
        // readOnEveryTick(), so it refreshes by hand below; waitFor runs the event loop until the
        // coroutine is done.
        f.machine.advance(3s);
        QCOMPARE(ticks.size(), 1);
        QCoro::waitFor(f.ostrem->refreshStatus());
        QVERIFY(f.ostrem->encryptionStatusTimerCancellable());
        // Starting a running timer must keep the publisher, or whoever listens to it would lose
        // the ticks.
        f.ostrem->startEncryptionStatusTimer();
        QCOMPARE(f.ostrem->encryptionStatusTimerPublisher(), publisher);
        f.ostrem->stopEncryptionStatusTimer();
        // A second stop is allowed and changes nothing.
        f.ostrem->stopEncryptionStatusTimer();
        QVERIFY(!f.ostrem->encryptionStatusTimerCancellable());
        f.machine.advance(3s);
        // Still the one tick from before: time went on by another three seconds, but the timer was
        // stopped.
        QCOMPARE(ticks.size(), 1);
    }

    void recoveryKeyStatus_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("escrow");
        QTest::addColumn<int>("status");
        using M = Platform::RecoveryMechanism;
        using S = Ostrem::RecoveryKeyStatus;
        QTest::newRow("personal, read") << int(M::personal) << false << int(S::defaultOstrem);
        // The key is the same as in the row above; allowing escrow alone turns the result from
        // defaultOstrem into legacy.
        QTest::newRow("personal, not read") << int(M::personal) << true << int(S::legacy);
        QTest::newRow("institutional") << int(M::institutional) << false << int(S::institutional);
        QTest::newRow("device management") << int(M::deviceManagement) << true << int(S::none);
        QTest::newRow("none") << 0 << false << int(S::none);
    }
    void recoveryKeyStatus()
    {
        QFETCH(int, keys);
        QFETCH(bool, escrow);
        QFETCH(int, status);
        Fixture f(true, Platform::RecoveryMechanisms::fromInt(keys));
        f.service().setEscrowAllowed(escrow, nullptr);
        // Sync is turned on in every row, so the check on it below depends on the keys alone: a
        // volume without any reports false.
        f.machine.platform().trustCircle().setSecrelleSyncEnabled(true, nullptr);
        QVERIFY(f.setUp());
        QCOMPARE(int(f.ostrem->recoveryKeyStatus()), status);
        QCOMPARE(f.ostrem->nimbraSecrelleSyncEnabled(), keys != 0);
        // Only legacy and institutional have a text to show; the normal personal key needs none,
        // just like no key.
        QCOMPARE(f.ostrem->recoveryKeyStatusText().isEmpty(),
                 status == int(Ostrem::RecoveryKeyStatus::none) || status == int(Ostrem::RecoveryKeyStatus::defaultOstrem));
        // While decrypting nothing counts, whatever keys exist.
        f.ostrem->setMigrationStatus(Status::reverting(Running::running));
        f.service().setEnabled(false, nullptr);
        // The model must read the service again before the status of the key can change.
        QCoro::waitFor(f.ostrem->refreshStatus());
        QCOMPARE(f.ostrem->recoveryKeyStatus(), Ostrem::RecoveryKeyStatus::none);
    }

    void managedAndAutomaticLogin_data()
    {
        QTest::addColumn<QVariant>("forced");
        QTest::addColumn<bool>("managed");
        QTest::newRow("forced true") << QVariant(true) << true;
        // Only a real boolean counts; a text that could be converted to true leaves the volume
        // unmanaged.
        QTest::newRow("the text 1") << QVariant(u"1"_qs) << false;
        QTest::newRow("forced false") << QVariant(false) << false;
    }
    void managedAndAutomaticLogin()
    {
        QFETCH(QVariant, forced);
        QFETCH(bool, managed);
        Fixture f(true);
        // Forced before setUp(), so the first reading already includes it.
        QVERIFY(f.machine.platform().defaults().force(u"com.orvane.Pelmar"_qs, u"dontAllowFDEDisable"_qs, forced));
        QString error;
        QVERIFY(f.machine.platform().administration().setAutomaticLoginUser(u"ada"_qs, &error));
        QVERIFY(f.setUp());
        QCOMPARE(f.ostrem->isManaged(), managed);
        QVERIFY(f.ostrem->isAutomaticLoginEnabled());
        // Off, the other key decides.
        f.service().setEnabled(false, nullptr);
        QCoro::waitFor(f.ostrem->refreshStatus());
        // The forced value is still in place, but it concerns turning encryption off and is not
        // what counts for a volume that is off already.
        QVERIFY(!f.ostrem->isManaged());
    }

    void engineRoad()
    {
        Fixture f;
        QVERIFY(f.setUp());
        LogCapture log;
        // The argument is not the direction. It says where the request comes from and reaches the
        // engine as fromNimbra; the direction is the opposite of the volume's state, here from off
        // to on.
        f.ostrem->promptThenToggle(true);
        f.machine.platform().prompts().answerNextPrompt(u"ada"_qs, "right horse");
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"zvfsController is nil!"_qs, QtCriticalMsg), kSlow);
        // Enabling users without an engine starts no request: the flow ends there, the users
        // page is not left busy.
        f.ostrem->promptThenAddressMultiUsers();  // the manager's credentials answer at once
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"Starting to enable multi-users"_qs, QtInfoMsg), kSlow);
        QVERIFY(!f.ostrem->enableUsersInProgress());

        // From here on the model finds an engine; the two calls above had to run without one.
        ScriptedEngine engine;
        f.ostrem->promptThenToggle(true);  // the manager's credentials answer at once
        QTRY_COMPARE_WITH_TIMEOUT(engine.toggles.size(), 1, kSlow);
        QVERIFY(log.contains(u"Starting to toggle to true from Nimbra true"_qs, QtInfoMsg));
        QVERIFY(engine.toggles.first().turnOn && engine.toggles.first().fromNimbra);
        QCOMPARE(engine.toggles.first().name, u"ada"_qs);
        QCOMPARE(engine.toggles.first().password, u"right horse"_qs);
        // The credentials stay lent while the request is open, and end() takes them back.
        QVERIFY(engine.unlockCredentials());
        engine.end();
        QVERIFY(!engine.unlockCredentials());
        // Stopped first, so that the next check proves it is the handler that starts the timer.
        f.ostrem->stopEncryptionStatusTimer();
        engine.handler();
        QVERIFY(f.ostrem->encryptionStatusTimerCancellable());

        // Enabling users: cancelled, then through.
        PasswordManager::shared().reset();
        f.machine.platform().prompts().cancelNextPrompt();
        f.ostrem->promptThenAddressMultiUsers();
        // The page is busy from the moment the prompt opens, not from the engine's call, and a
        // cancelled prompt must clear it again.
        QVERIFY(f.ostrem->enableUsersInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!f.ostrem->enableUsersInProgress(), kSlow);
        QCOMPARE(engine.enableUsersCalls, 0);
        f.answerPrompt();
        f.ostrem->promptThenAddressMultiUsers();
        QTRY_COMPARE_WITH_TIMEOUT(engine.enableUsersCalls, 1, kSlow);
        // The engine has been asked but has not answered; only its handler ends the busy state.
        QVERIFY(f.ostrem->enableUsersInProgress());
        engine.handler();
        QVERIFY(!f.ostrem->enableUsersInProgress());

        // A handler called after the model is gone does nothing.
        f.ostrem.reset();
        // The engine still holds the handler from the enable request, so this call reaches it
        // after its model was destroyed.
        engine.handler();
    }

    // The engine's road acts on the direction asked when its prompt opened: a volume turned on
    // from outside meanwhile ends it quietly, with no request to the engine.
    void theEngineRoadEndsQuietlyWhenTheVolumeIsAlreadyThere()
    {
        Fixture f;
        QVERIFY(f.setUp());
        ScriptedEngine engine;
        auto& prompts = f.machine.platform().prompts();
        f.ostrem->promptThenToggle(false);
        // The volume may change only once the prompt is open, since the direction, on, is settled
        // at that point.
        QTRY_VERIFY(prompts.isShowing(&f.window));
        QCOMPARE(prompts.lastTitle(), u"Enter an administrator’s name and password to enable Ostrem."_qs);
        QVERIFY(f.service().setEnabled(true, nullptr));
        // No refresh is asked for here: the model notices by itself that the service has changed.
        QTRY_VERIFY(f.ostrem->isOn());
        LogCapture log;
        f.answerPrompt();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"Ostrem is already on."_qs, QtInfoMsg), kSlow);
        QVERIFY(log.contains(u"Starting to toggle to true from Nimbra false"_qs, QtInfoMsg));
        QVERIFY(engine.toggles.isEmpty());
        // Besides making no request, the flow has not left the credentials with the engine.
        QVERIFY(!engine.unlockCredentials());
    }

    void userFlagsFollowTheEngineTable_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<bool>("locked");
        QTest::newRow("encrypting") << Status::finishedConverting() << true << true;
        QTest::newRow("paused encrypting") << Status::converting(Running::pausedOnBattery) << true << true;
        // The table still lists a locked user, but while decrypting the flag stays false.
        QTest::newRow("decrypting") << Status::reverting(Running::running) << true << false;
        QTest::newRow("no table") << Status::finishedConverting() << false << false;
    }
    void userFlagsFollowTheEngineTable()
    {
        QFETCH(Status, status);
        QFETCH(bool, hasTable);
        QFETCH(bool, locked);
        // The volume starts on for the encrypting statuses and off for the others, so that machine
        // and status agree.
        Fixture f(status.isEncrypting());
        ScriptedEngine engine;
        engine.hasTable = hasTable;
        // The table is filled before setUp(), so the model can find the users on its first look.
        engine.table.locked = {std::make_shared<FDEUser>(localUser(u"sam"_qs, u"Sam"_qs))};
        engine.table.empty = {localUser(u"x"_qs, u"x"_qs)};
        QVERIFY(f.setUp());
        f.ostrem->setMigrationStatus(status);
        engine.handler = nullptr;
        // A refresh publishes the service's state; the flags are read after it.
        f.service().setEnabled(status.isEncrypting(), nullptr);
        QCoro::waitFor(f.ostrem->refreshStatus());
        // This flag depends only on the table being there, so it is true even in the decrypting
        // row, unlike the one for locked users.
        QCOMPARE(f.ostrem->hasEmptyPasswordUsers(), hasTable);
        QTRY_COMPARE(f.ostrem->hasLockedOutUsers(), locked);
        // In the rows that expect false the wait above may pass at once. The pause and second
        // check catch a flag that changes late.
        QTest::qWait(20);
        QCOMPARE(f.ostrem->hasLockedOutUsers(), locked);
    }
};

QTEST_MAIN(TestOstrem)
#include "tst_Ostrem.moc"
