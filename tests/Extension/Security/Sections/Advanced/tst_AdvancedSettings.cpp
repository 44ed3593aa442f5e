// The Advanced sheet's models over a simulated machine: the preferences handler's modes and
// reads, automatic log-out's conversions, saves and put-backs, the settings lock and the screen
// saver on token removal.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Security/Sections/Advanced/AutoLogOut.h"
#include "Security/Sections/Advanced/OrvaneSentivaPrefsHandler.h"
#include "Security/Sections/Advanced/PreferencesLock.h"
#include "Security/Sections/Advanced/SecureToken.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedAuthorizationDatabase.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKeyBag.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedUserAuthentication.h"

#include <QTest>
#include <QWindow>

#include <cmath>

using Platform::Defaults;

namespace {

// The fixture creates its account with this password and allow() answers prompts with it, so an
// allowed change goes through only while both use the same value.
const QByteArray kAdminPassword = "correct horse";
// The default-constructed scope. What a machine-mode handler writes is read back through it, and
// Fixture::store() and stored() work in it.
const Defaults::Scope kMachine{};
// The two user scopes differ only in the host. The token tests compare them one by one, because a
// change has to reach both.
const Defaults::Scope kUserHere{Defaults::kCurrentUser, Defaults::kCurrentHost};
const Defaults::Scope kUserAnywhere{Defaults::kCurrentUser, Defaults::kAnyHost};
const QString kScreenSaver = u"com.orvane.screensaver"_qs;

// An empty machine with an administrator at the console and a window host that runs
// authorizations.
struct Fixture {
    // Declaration order matters here. The simulated machine is built first and destroyed last, and
    // the window must exist before the host that takes its address.
    TestMachine machine;
    QWindow window;
    AuthenticationWindowHost host{&window};

    // Setup failures end the run with qFatal, because QVERIFY would only return from the
    // constructor and let the test go on with a half-prepared machine.
    Fixture()
    {
        QString error;
        if (!platform().directory().addUser(u"ada"_qs, u"Ada"_qs, kAdminPassword, true, &error))
            qFatal("%s", qPrintable(error));
        // Later tests depend on this user: the session restart is recorded for ada, and the token
        // and guest flags are set on the same name.
        if (!platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs))
            qFatal("cannot set the console user");
        host.registerHost();
    }
    // The destructor body runs before the members are destroyed, so the host is unregistered while
    // it and its window still exist.
    ~Fixture() { host.unregisterHost(); }

    Simulated::SimulatedPlatform& platform() { return machine.platform(); }
    Simulated::SimulatedPrompts& prompts() { return platform().prompts(); }
    // Prepares an answer for the next prompt only, so it has to be called before the change that
    // will ask. Where each change asks again, each needs its own call.
    void allow() { prompts().answerNextPrompt(u"ada"_qs, kAdminPassword); }
    // A QVERIFY that fails in here marks the test as failed but returns only from this helper, so
    // the calling test runs on.
    void store(const QString& domain, const QString& key, const QVariant& value, const Defaults::Scope& scope = kMachine)
    {
        QVERIFY(platform().defaults().setValue(domain, key, value, scope));
    }
    // Reads the any-application domain in the machine scope, which is where the log-out keys are
    // kept. The screen saver's values are in another domain and need their own reader.
    QVariant stored(const QString& key) const
    {
        return Platform::defaults().value(Defaults::kAnyApplication, key, kMachine);
    }
    // The settings lock's rights, all shared or all locked.
    void shareRights(bool shared) { QVERIFY(!platform().authorizationDatabase().setShared(PreferencesLock::kRights, shared)); }
};

// Builds a model and waits up to ten seconds for its first read to finish. The Fixture must
// already exist and be set up, since values stored later may be missed. On a timeout the
// unfinished model is still returned, and the warning helps explain the checks that then fail.
template <typename Model>
std::unique_ptr<Model> loaded()
{
    auto model = std::make_unique<Model>();
    // qWaitFor runs the event loop between its polls, so a load that completes in a later event
    // can finish here.
    if (!QTest::qWaitFor([&] { return model->loaded(); }, 10000))
        qWarning("the model did not load");
    return model;
}

} // namespace

// Tests that touch the machine build their own Fixture, so stored values, prompts and recorded
// actions do not carry over between rows or methods. A change follows a fixed order: prepare the
// prompt's answer and any failure, change the model, wait with a QTRY macro for the last visible
// effect, then check the rest with plain comparisons. A method whose name ends in _data supplies
// the rows for the method of the same name without the ending.
class TestAdvancedSettings : public QObject {
    Q_OBJECT

private slots:
    // ---- the preferences handler ----

    void handlerModes_data()
    {
        // An empty optional means the argument was left out, which is different from passing one
        // of the Defaults constants.
        QTest::addColumn<std::optional<QString>>("app");
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<QString>("expectedApp");
        QTest::addColumn<QString>("expectedUser");
        QTest::addColumn<QString>("expectedHost");
        QTest::addColumn<bool>("machine");
        // Row values must have exactly the column's type, so the empty case is a typed variable
        // instead of std::nullopt, and the given values are wrapped in std::optional.
        const std::optional<QString> none;
        // Pins down the defaults: current application, current user and any host.
        QTest::newRow("nothing given") << none << none << none << Defaults::kCurrentApplication
                                       << Defaults::kCurrentUser << Defaults::kAnyHost << false;
        // Among these rows, only any user together with the current host gives machine mode.
        // Changing either half, as the next two rows do, turns it off.
        QTest::newRow("any user, this host") << std::optional(u"d"_qs) << std::optional(Defaults::kAnyUser)
                                             << std::optional(Defaults::kCurrentHost) << u"d"_qs
                                             << Defaults::kAnyUser << Defaults::kCurrentHost << true;
        QTest::newRow("any user, any host") << std::optional(u"d"_qs) << std::optional(Defaults::kAnyUser)
                                            << std::optional(Defaults::kAnyHost) << u"d"_qs << Defaults::kAnyUser
                                            << Defaults::kAnyHost << false;
        QTest::newRow("current user, this host") << std::optional(u"d"_qs) << std::optional(Defaults::kCurrentUser)
                                                 << std::optional(Defaults::kCurrentHost) << u"d"_qs
                                                 << Defaults::kCurrentUser << Defaults::kCurrentHost << false;
        // A left-out host becomes any host, so naming any user alone is not enough for machine
        // mode.
        QTest::newRow("any user, host left out") << std::optional(u"d"_qs) << std::optional(Defaults::kAnyUser) << none
                                                 << u"d"_qs << Defaults::kAnyUser << Defaults::kAnyHost << false;
    }
    void handlerModes()
    {
        QFETCH(std::optional<QString>, app);
        QFETCH(std::optional<QString>, user);
        QFETCH(std::optional<QString>, host);
        const OrvaneSentivaPrefsHandler handler(app, user, host);
        QTEST(handler.app(), "expectedApp");
        QTEST(handler.user(), "expectedUser");
        QTEST(handler.host(), "expectedHost");
        QTEST(handler.isMachinePref(), "machine");
    }

    // Machine mode writes through the administration library, which refuses a forced key and
    // reports a write it did not take; the other modes write the store for their own scope.
    void handlerWritesByMode()
    {
        Fixture f;
        const QString domain = u"com.example.settings"_qs;
        // The two handlers share a domain and differ only in the user, so the different write
        // paths below come from the mode alone.
        const OrvaneSentivaPrefsHandler machine(domain, Defaults::kAnyUser, Defaults::kCurrentHost);
        const OrvaneSentivaPrefsHandler user(domain, Defaults::kCurrentUser, Defaults::kCurrentHost);

        QVERIFY(machine.writeInteger(42, u"Number"_qs));
        QCOMPARE(Platform::defaults().value(domain, u"Number"_qs, kMachine), QVariant(qint64(42)));
        QVERIFY(machine.forceSyncNow());
        // The failure is used up by the next machine-wide write, the one for Text. It must be set
        // directly before that write or another one would take it.
        f.platform().administration().failNextMachineWideWrite();
        QVERIFY(!machine.writeString(u"x"_qs, u"Text"_qs));
        // A write reported as failed must leave no value behind.
        QVERIFY(!Platform::defaults().value(domain, u"Text"_qs).isValid());
        QVERIFY(f.platform().defaults().force(domain, u"Forced"_qs, 1));
        QVERIFY(!machine.writeInteger(2, u"Forced"_qs));

        // The same key already holds 42 for the machine. This write goes to the user's own scope,
        // so the read below has two candidates and must return 7, not 42.
        QVERIFY(user.writeInteger(7, u"Number"_qs));
        QCOMPARE(Platform::defaults().value(domain, u"Number"_qs, kUserHere), QVariant(qint64(7)));
        QCOMPARE(user.readInteger(u"Number"_qs, 0), 7);  // the narrowest scope wins
        // A null string is stored as empty text. It does not remove the key, since a missing value
        // would compare as an invalid QVariant.
        QVERIFY(user.writeString(QString(), u"Text"_qs));
        QCOMPARE(Platform::defaults().value(domain, u"Text"_qs, kUserHere), QVariant(u""_qs));
        // An empty list is a real value too: reading it gives an optional that holds an empty
        // list, not an empty optional.
        QVERIFY(user.writeArray({}, u"List"_qs));
        QCOMPARE(user.readArray(u"List"_qs), std::optional(QVariantList()));
    }

    // Each value is read through accessors of other types. Where the stored type does not fit, the
    // result is the caller's fallback, so most fallbacks here are chosen to differ from what a
    // conversion would give.
    void handlerReadsWithTheirTypes()
    {
        Fixture f;
        const QString domain = u"com.example.settings"_qs;
        f.store(domain, u"Text"_qs, u"2.5"_qs);
        f.store(domain, u"Flag"_qs, true);
        f.store(domain, u"Real"_qs, 7.9);
        // The handler is for the current user and any host, yet it finds values stored in the
        // machine scope, so its reads are not limited to the scope it would write.
        const OrvaneSentivaPrefsHandler handler(domain, std::nullopt, std::nullopt);
        // Neither the text 2.5 nor the boolean becomes an integer. A converted true would give 1,
        // so -1 shows the fallback was used.
        QCOMPARE(handler.readInteger(u"Text"_qs, -1), -1);
        QCOMPARE(handler.readInteger(u"Flag"_qs, -1), -1);
        // A real number is cut, not rounded: 7.9 gives 7, where rounding would give 8.
        QCOMPARE(handler.readInteger(u"Real"_qs, -1), 7);
        // Float reads are more lenient than integer reads: the text that was refused above is
        // parsed here.
        QCOMPARE(handler.readFloat(u"Text"_qs, 0.f), 2.5f);
        QCOMPARE(handler.readBoolean(u"Text"_qs, false), false);
        QCOMPARE(handler.readString(u"Flag"_qs, u"d"_qs), u"d"_qs);
        QVERIFY(handler.keyExists(u"Flag"_qs));
        QCOMPARE(handler.keyTypeID(u"Missing"_qs), int(QMetaType::UnknownType));
        QVERIFY(!handler.readDict(u"Text"_qs));
        // Capturing starts here, so the message found below comes from the boolean read that
        // follows and not from the earlier reads.
        LogCapture log;
        QCOMPARE(handler.readFloat(u"Flag"_qs, 1.5f), 1.5f);
        QVERIFY(log.contains(u"value is not string or number. TypeID is %1."_qs.arg(int(QMetaType::Bool))));
    }

    // ---- automatic log-out ----

    void storedMinutes_data()
    {
        // An empty QVariant in a row means that nothing usable is stored under that key.
        QTest::addColumn<QVariant>("delay");
        QTest::addColumn<QVariant>("remembered");
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("minutes");
        // With neither a delay nor a remembered value, the model is off and offers 60 minutes.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << false << 60.0;
        QTest::newRow("off, nothing remembered") << QVariant(qint64(0)) << QVariant() << false << 60.0;
        // While off, the minutes come from the remembered value: 600 / 60 = 10.
        QTest::newRow("off, 10 minutes remembered") << QVariant(qint64(0)) << QVariant(qint64(600)) << false << 10.0;
        // A delay in force wins over the remembered one: 1800 / 60 = 30, not the 10 that 600 would
        // give.
        QTest::newRow("30 minutes") << QVariant(qint64(1800)) << QVariant(qint64(600)) << true << 30.0;
        // Stored seconds become whole minutes, so 90 / 60 is shown as 1, not 1.5.
        QTest::newRow("90 seconds") << QVariant(qint64(90)) << QVariant() << true << 1.0;
        // Text is not accepted as a delay even when it holds digits, so the model reads as off
        // with the default of 60 minutes.
        QTest::newRow("a delay stored as text") << QVariant(u"1800"_qs) << QVariant() << false << 60.0;
    }
    void storedMinutes()
    {
        QFETCH(QVariant, delay);
        QFETCH(QVariant, remembered);
        Fixture f;
        f.store(Defaults::kAnyApplication, AutoLogOut::kDelayKey, delay);
        f.store(Defaults::kAnyApplication, AutoLogOut::kRememberedKey, remembered);
        const auto model = loaded<AutoLogOut>();
        QTEST(model->isOn(), "on");
        // Compared with the same column as isOn(), because after loading the switch's position and
        // the saved state must agree. They can differ only around a change.
        QTEST(model->isToggled(), "on");
        QTEST(model->minutes(), "minutes");
        QVERIFY(!model->isAutoLogOutDelayManaged());
    }

    // The result is minutes times 60, held between 300 and 86400 seconds. For example, 4 minutes
    // would be 240 and is raised to 300, while 2000 minutes would be 120000 and is lowered to
    // 86400.
    void savedDelay_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("4 minutes") << 4.0 << qint64(300);
        QTest::newRow("5 minutes") << 5.0 << qint64(300);
        // Fractions of a minute survive saving: 7.5 * 60 = 450. Reading a stored delay back, by
        // contrast, gives whole minutes.
        QTest::newRow("7.5 minutes") << 7.5 << qint64(450);
        QTest::newRow("an hour") << 60.0 << qint64(3600);
        QTest::newRow("a day") << 1440.0 << qint64(86400);
        QTest::newRow("2000 minutes") << 2000.0 << qint64(86400);
        // NaN compares false with every number, so it can slip through a simple range check. It
        // must end at the lower limit.
        QTest::newRow("not a number") << std::nan("") << qint64(300);
    }
    void savedDelay()
    {
        QFETCH(double, minutes);
        QTEST(AutoLogOut::delaySeconds(minutes), "seconds");
    }

    // On asks once; after the password the delay and the remembered value are stored, the
    // switch is saved on and the login session restarts for the console user. Off keeps the
    // remembered delay.
    void turningOnAndOff()
    {
        Fixture f;
        const auto model = loaded<AutoLogOut>();
        f.allow();
        model->setIsToggled(true);
        // The checks after this wait do not retry, so isOn() may turn true only once both values
        // are written and the session restart is recorded.
        QTRY_VERIFY(model->isOn());
        // Nothing was stored beforehand, so the default of 60 minutes is saved: 60 * 60 = 3600.
        QCOMPARE(f.stored(AutoLogOut::kDelayKey), QVariant(qint64(3600)));
        QCOMPARE(f.stored(AutoLogOut::kRememberedKey), QVariant(qint64(3600)));
        QCOMPARE(f.prompts().promptsBegun(), 1);
        QCOMPARE(f.platform().actions().recorded(), QStringList{u"restart login session for user ada"_qs});

        f.allow();
        model->setIsToggled(false);
        QTRY_VERIFY(!model->isOn());
        // Off is stored as a delay of 0. The remembered key is left alone, which is why the model
        // still shows 3600 / 60 = 60 minutes.
        QCOMPARE(f.stored(AutoLogOut::kDelayKey), QVariant(qint64(0)));
        QCOMPARE(f.stored(AutoLogOut::kRememberedKey), QVariant(qint64(3600)));
        QCOMPARE(model->minutes(), 60.0);
    }

    // A refused authorization or a write that is not taken puts the changed control back from
    // the stored values, once; the next change is saved again.
    void failedChangesArePutBack_data()
    {
        QTest::addColumn<bool>("fromMainToggle");
        QTest::addColumn<bool>("refuse");  // else: the administration library does not take the write
        QTest::newRow("switch, refused") << true << true;
        QTest::newRow("switch, not taken") << true << false;
        QTest::newRow("minutes, refused") << false << true;
        QTest::newRow("minutes, not taken") << false << false;
    }
    void failedChangesArePutBack()
    {
        QFETCH(bool, fromMainToggle);
        QFETCH(bool, refuse);
        Fixture f;
        // The switch rows start from off, the minutes rows from an active delay of 30 minutes, so
        // each has a known earlier state to return to.
        const qint64 delay = fromMainToggle ? 0 : 1800;
        f.store(Defaults::kAnyApplication, AutoLogOut::kDelayKey, delay);
        const auto model = loaded<AutoLogOut>();
        if (refuse) {
            f.prompts().cancelNextPrompt();
        } else {
            // The prompt is answered here, so the change gets past authorization and fails only at
            // the write.
            f.allow();
            f.platform().administration().failNextMachineWideWrite();
        }
        LogCapture log;
        if (fromMainToggle) {
            model->setIsToggled(true);
            QTRY_VERIFY(!model->isToggled());
            QVERIFY(!model->isOn());
        } else {
            model->setMinutes(45);
            // The control was set to 45 and must return to the stored 1800 / 60 = 30.
            QTRY_COMPARE(model->minutes(), 30.0);
            QVERIFY(model->isOn());
        }
        QCOMPARE(f.stored(AutoLogOut::kDelayKey), QVariant(delay));
        // A failed change must not restart the login session.
        QVERIFY(f.platform().actions().recorded().isEmpty());
        // Only the refusal is logged as an authentication error. A write that is not taken must
        // not appear under that heading.
        QCOMPARE(log.messages().filter(u"Authentication error: "_qs).size(), refuse ? 1 : 0);
        // Still one prompt: putting the control back must not count as a user's change and ask
        // again.
        QCOMPARE(f.prompts().promptsBegun(), 1);

        // The put-back was not saved, and the next change is.
        f.allow();
        if (fromMainToggle)
            model->setIsToggled(true);
        else
            model->setMinutes(45);
        // The switch rows save the default 60 minutes as 3600, the minutes rows save 45 * 60 =
        // 2700. Had the model kept ignoring changes after the put-back, the old delay would remain
        // and this would time out.
        QTRY_COMPARE(f.stored(AutoLogOut::kDelayKey), QVariant(qint64(fromMainToggle ? 3600 : 2700)));
        // The delay can reach the store before the model reports itself on, so this needs its own
        // wait.
        QTRY_VERIFY(model->isOn());
        QCOMPARE(f.prompts().promptsBegun(), 2);
    }

    // While the rights are shared, the first authorization serves the later changes.
    void minutesChangesAskOnceWhileShared()
    {
        Fixture f;
        f.shareRights(true);
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        f.store(Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(1800));
        const auto model = loaded<AutoLogOut>();
        // A single answer is prepared for three changes, so a second prompt would find none
        // waiting.
        f.allow();
        // Each pass waits for its own delay (600, 1200, then 450 seconds) before the next change,
        // so the saves are seen one at a time.
        for (const double minutes : {10.0, 20.0, 7.5}) {
            model->setMinutes(minutes);
            QTRY_COMPARE(f.stored(AutoLogOut::kDelayKey), QVariant(AutoLogOut::delaySeconds(minutes)));
        }
        QCOMPARE(f.prompts().promptsBegun(), 1);
        QTRY_COMPARE(f.platform().actions().recorded().size(), 3);  // each save restarts the session after its writes
    }

    // The forced 600 seconds is shown as 10 minutes. Being managed is settled when the model
    // loads: lifting the forced value afterwards does not change the answer of a model that
    // already exists.
    void aForcedDelayStaysManaged()
    {
        Fixture f;
        QVERIFY(f.platform().defaults().force(Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(600)));
        const auto model = loaded<AutoLogOut>();
        QVERIFY(model->isAutoLogOutDelayManaged());
        QCOMPARE(model->minutes(), 10.0);
        QVERIFY(f.platform().defaults().unforce(Defaults::kAnyApplication, AutoLogOut::kDelayKey));
        QVERIFY(model->isAutoLogOutDelayManaged());
    }

    // ---- the settings lock ----

    void lockReads_data()
    {
        QTest::addColumn<int>("shared");  // -1: no definition
        QTest::addColumn<bool>("on");
        QTest::newRow("not defined") << -1 << false;
        QTest::newRow("shared") << 1 << false;
        QTest::newRow("not shared") << 0 << true;
    }
    void lockReads()
    {
        QFETCH(int, shared);
        Fixture f;
        // The -1 row skips this call, leaving the rights without a definition, and that must read
        // as unlocked.
        if (shared >= 0)
            f.shareRights(shared == 1);
        QTEST(loaded<PreferencesLock>()->isOn(), "on");
        // Only a real boolean false under the shared key counts as locked. The text "false" and a
        // missing key both read as unlocked.
        QVERIFY(!PreferencesLock::isLocked(QVariantMap{{u"shared"_qs, u"false"_qs}}));
        QVERIFY(!PreferencesLock::isLocked(QVariantMap{}));
    }

    // The switch moves only after authorization; the eight rights then follow it. A refusal or
    // a failed operation leaves the switch where the database says.
    void lockChanges()
    {
        Fixture f;
        f.shareRights(true);
        const auto lock = loaded<PreferencesLock>();

        f.prompts().cancelNextPrompt();
        lock->setIsOn(true);
        // Checked without waiting: the switch must not move before the prompt has been answered.
        QVERIFY(!lock->isOn());
        // A refusal leaves isOn() as it was, so the end of saving() is the only sign that the
        // attempt is over.
        QTRY_VERIFY(!lock->saving());
        QVERIFY(!lock->isOn());
        QVERIFY(f.platform().authorizationDatabase().isShared(u"system.preferences"_qs));

        f.allow();
        // Authorization succeeds this time and the lock operation itself fails, which must be
        // logged once and leave the switch off.
        f.platform().administration().failNextSettingsLock();
        LogCapture log;
        lock->setIsOn(true);
        QTRY_VERIFY(!lock->saving());
        QVERIFY(!lock->isOn());
        QCOMPARE(log.messages().filter(u"PreferencesLock was not written: "_qs).size(), 1);

        f.allow();
        lock->setIsOn(true);
        QTRY_VERIFY(lock->isOn());
        for (const QString& right : PreferencesLock::kRights)
            QVERIFY2(!f.platform().authorizationDatabase().isShared(right), qPrintable(right));
        // The refused, the failed and the successful attempt each asked once.
        QCOMPARE(f.prompts().promptsBegun(), 3);

        // Locked, every request asks again.
        f.allow();
        lock->setIsOn(false);
        QTRY_VERIFY(!lock->isOn());
        // Unlocking must share the rights again. This checks a different right from the one looked
        // at after the refusal.
        QVERIFY(f.platform().authorizationDatabase().isShared(u"system.preferences.brevast"_qs));
        QCOMPARE(f.prompts().promptsBegun(), 4);
    }

    // ---- the screen saver on token removal ----

    void tokenFlags_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<bool>("guest");
        // The grace period is applied only when it is not negative, so -1 leaves the key bag as
        // the fixture made it.
        QTest::addColumn<qint64>("grace");  // -1: no grace period
        QTest::addColumn<QString>("forced");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("noLock");
        QTest::newRow("no token") << false << false << false << qint64(-1) << QString() << false << false << false;
        QTest::newRow("token") << true << false << false << qint64(-1) << QString() << true << false << false;
        // Either kind of token counts as present. A grace period of 300 does not lift the password
        // requirement for a user who is not a guest.
        QTest::newRow("modern token") << false << true << false << qint64(300) << QString() << true << false << false;
        // Forcing either of the two password keys, this one or the one in the next row, is enough
        // to make the setting managed.
        QTest::newRow("delay forced") << true << false << false << qint64(-1) << u"askForPasswordDelay"_qs << true
                                      << true << false;
        QTest::newRow("password forced") << true << false << false << qint64(-1) << u"askForPassword"_qs << true
                                         << true << false;
        // This special value lifts the password requirement for an ordinary user, with no guest
        // flag involved.
        QTest::newRow("no password required") << true << false << false << Platform::KeyBag::kNoPasswordRequired
                                              << QString() << true << false << true;
        // For a guest, an ordinary grace period such as 5 is enough to mean that no password is
        // required. The next row shows that being a guest is not enough by itself.
        QTest::newRow("guest with a grace period") << true << false << true << qint64(5) << QString() << true << false
                                                   << true;
        QTest::newRow("guest without one") << true << false << true << qint64(-1) << QString() << true << false << false;
    }
    void tokenFlags()
    {
        QFETCH(bool, token);
        QFETCH(bool, modern);
        QFETCH(bool, guest);
        QFETCH(qint64, grace);
        QFETCH(QString, forced);
        Fixture f;
        using Flag = Simulated::SimulatedUserAuthentication::Flag;
        auto& users = f.platform().userAuthentication();
        // These setters return something that tests false on success, hence the negation, unlike
        // force() below, which returns true.
        QVERIFY(!users.setFlag(u"ada"_qs, Flag::tokenAuthentication, token));
        QVERIFY(!users.setFlag(u"ada"_qs, Flag::modernTokenAuthentication, modern));
        QVERIFY(!users.setFlag(u"ada"_qs, Flag::guest, guest));
        if (grace >= 0)
            QVERIFY(!f.platform().keyBag().setGracePeriod(grace));
        if (!forced.isEmpty())
            QVERIFY(f.platform().defaults().force(kScreenSaver, forced, 1));
        const auto model = loaded<SecureToken>();
        QTEST(model->isPresent(), "present");
        QTEST(model->isManaged(), "managed");
        QTEST(model->isPasswordNotRequired(), "noLock");
        // No removal action is stored in these rows, so the switch is off whichever flags are set.
        QVERIFY(!model->isOn());
    }

    // A change is written twice (this host, then any host) after authorization; a refusal or a
    // write that is not taken puts the switch back.
    void tokenChanges()
    {
        Fixture f;
        const auto model = loaded<SecureToken>();
        // Takes the scope as an argument so that the two writes can be checked separately.
        const auto stored = [](const Defaults::Scope& scope) {
            return Platform::defaults().value(kScreenSaver, SecureToken::kTokenRemovalActionKey, scope);
        };
        f.allow();
        model->setIsOn(true);
        // The any-host value is written last, so waiting for it also covers the write for this
        // host, which can then be compared without a retry.
        QTRY_COMPARE(stored(kUserAnywhere), QVariant(qint64(1)));
        QCOMPARE(stored(kUserHere), QVariant(qint64(1)));
        QVERIFY(model->isOn());

        f.prompts().cancelNextPrompt();
        model->setIsOn(false);
        // The switch was moved off, so this waits for the refusal to bring it back on.
        QTRY_VERIFY(model->isOn());
        QCOMPARE(stored(kUserAnywhere), QVariant(qint64(1)));

        f.allow();
        // The failure hits the first of the two writes, the one for this host, so the value there
        // must still be 1.
        f.platform().defaults().failNextWrite();
        model->setIsOn(false);
        QTRY_VERIFY(model->isOn());
        QCOMPARE(stored(kUserHere), QVariant(qint64(1)));

        f.allow();
        model->setIsOn(false);
        QTRY_COMPARE(stored(kUserAnywhere), QVariant(qint64(0)));
        QCOMPARE(stored(kUserHere), QVariant(qint64(0)));
        QVERIFY(!model->isOn());
        // One prompt for each of the four changes, so neither the second write nor a put-back asks
        // again.
        QCOMPARE(f.prompts().promptsBegun(), 4);
    }
};

// The fixture owns a QWindow, which needs a GUI application object, so the variant of this macro
// without a GUI would not do. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestAdvancedSettings)
#include "tst_AdvancedSettings.moc"
