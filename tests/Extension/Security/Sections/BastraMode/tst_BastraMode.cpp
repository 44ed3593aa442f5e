// The hardened-mode model: what it reads at creation, the administrator check, the requests of
// toggleState and setEnabled, and the flags its section and sheet follow.

#include "PoolGate.h"
#include "TestMachine.h"

#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"
#include "Platform/Simulated/SimulatedIntegrityProtection.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Platform/ActionLog.h"
#include "Security/Sections/BastraMode/BastraMode.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Joins the manager's description into one text that a row can compare whole, such as "mode: off;
// request: turn off; restart requested". If there is no description the result is empty, which
// matches none of the expected texts.
QString storedState(const Simulated::SimulatedPlatform& platform)
{
    return platform.hardenedMode().describe().value_or(QStringList()).join(u"; "_qs);
}

} // namespace

// Sets the simulated platform directly, makes a BastraMode on top of it and checks the flags that
// decide which alert or sheet is shown. Mode, Vernok and store demo state are there as soon as the
// model is made, so a test changes them first and makes a new model to see them. The administrator
// check, the requests and the device fetch answer later; those tests hold the answer back or wait
// for it, so that the state in between can be checked too.
class TestBastraMode : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    // Valid only between init() and cleanup(), because it dereferences the machine of the running
    // test.
    Simulated::SimulatedPlatform& platform() { return machine->platform(); }
    // Changes the platform without going through a model, so models that already exist are not the
    // ones to check afterwards. A failing QVERIFY in a helper returns from the helper alone; the
    // failure is recorded but the calling test goes on.
    void setModeOn() { QVERIFY(platform().hardenedMode().setEnabled(true, nullptr)); }
    void setVernok(bool on) { QVERIFY(platform().integrityProtection().setEnabled(on, nullptr)); }

private slots:
    // The demo content matters: several tests count on its mode being off, Vernok on, the user an
    // administrator and a second device on the account.
    void init() { machine = std::make_unique<TestMachine>(Simulated::DemoMachine::Content::Demo); }
    void cleanup() { machine.reset(); }

    void readAtCreation()
    {
        {
            // Checked without waiting, so these values must be ready when the constructor returns.
            // Eligible devices are still false although the account has one, since nothing has
            // fetched them yet.
            BastraMode mode;
            QVERIFY(!mode.enabled());
            QVERIFY(mode.isVernokEnabled());
            QVERIFY(!mode.isDeviceInStoreDemoMode());
            QVERIFY(!mode.hasError() && !mode.showVernokAlert() && !mode.pendingStateChange() && !mode.hasEligibleDevices()
                    && !mode.showTurnOnOffAlert() && !mode.showBastraModeApprovalSheet());
        }
        setModeOn();
        setVernok(false);
        BastraMode mode;
        QVERIFY(mode.enabled());
        QVERIFY(!mode.isVernokEnabled());
    }

    // Either place is enough to mean store demo mode, and an off value in one does not overrule
    // the other. A commerce value counts as a nonzero number or a true Boolean; the text "1" does
    // not, even though QVariant could convert it. An invalid QVariant stands for no value.
    void storeDemoCheck_data()
    {
        QTest::addColumn<QVariant>("storeDemoMode");         // of the suite "com.orvane.demo-settings"
        QTest::addColumn<QVariant>("melodraStoreDemoMode");  // of the application "com.orvane.commerce"
        QTest::addColumn<bool>("expected");
        QTest::newRow("neither") << QVariant() << QVariant() << false;
        QTest::newRow("suite alone") << QVariant(true) << QVariant() << true;
        QTest::newRow("suite off") << QVariant(false) << QVariant() << false;
        QTest::newRow("commerce number") << QVariant() << QVariant(qlonglong(1)) << true;
        QTest::newRow("commerce zero") << QVariant() << QVariant(qlonglong(0)) << false;
        QTest::newRow("commerce Boolean") << QVariant() << QVariant(true) << true;
        QTest::newRow("commerce text") << QVariant() << QVariant(u"1"_qs) << false;
        QTest::newRow("suite off, commerce on") << QVariant(false) << QVariant(qlonglong(1)) << true;
    }
    void storeDemoCheck()
    {
        QFETCH(QVariant, storeDemoMode);
        QFETCH(QVariant, melodraStoreDemoMode);
        QFETCH(bool, expected);
        QVERIFY(platform().defaults().setValue(u"com.orvane.demo-settings"_qs, u"StoreDemoMode"_qs, storeDemoMode));
        QVERIFY(platform().defaults().setValue(u"com.orvane.commerce"_qs, u"MelodraStoreDemoMode"_qs, melodraStoreDemoMode));
        BastraMode mode;
        QCOMPARE(mode.isDeviceInStoreDemoMode(), expected);
        // The toggle is disabled until this check has answered, so without it the rows that expect
        // false would fail whatever the demo mode.
        mode.checkAdministrator();
        QTRY_VERIFY(mode.administratorChecked());
        QCOMPARE(mode.isToggleDisabled(), expected);  // the demo's user is an administrator
    }

    // A value equal to the current mode raises nothing. Turning on with Vernok off brings the
    // Vernok alert instead of the confirmation, while turning off goes to the confirmation whether
    // Vernok is on or off.
    void toggleState_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("vernok");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("vernokAlert");
        QTest::addColumn<bool>("turnOnOffAlert");
        QTest::newRow("on, Vernok off") << false << false << true << true << false;
        QTest::newRow("on, Vernok on") << false << true << true << false << true;
        QTest::newRow("off while off") << false << false << false << false << false;
        QTest::newRow("on while on") << true << true << true << false << false;
        QTest::newRow("off, Vernok off") << true << false << false << false << true;
        QTest::newRow("off, Vernok on") << true << true << false << false << true;
    }
    void toggleState()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, vernok);
        QFETCH(bool, value);
        QFETCH(bool, vernokAlert);
        QFETCH(bool, turnOnOffAlert);
        QVERIFY(platform().hardenedMode().setEnabled(enabled, nullptr));
        setVernok(vernok);
        BastraMode mode;
        // Written by name, through the meta-object system, as a property binding would do it. The
        // write only raises an alert; no request may be pending until that alert is answered.
        mode.setProperty("toggleState", value);
        QCOMPARE(mode.showVernokAlert(), vernokAlert);
        QCOMPARE(mode.showTurnOnOffAlert(), turnOnOffAlert);
        QVERIFY(!mode.pendingStateChange());
    }

    void administratorCheckIsAskedOnce()
    {
        BastraMode mode;
        QVERIFY(!mode.administratorChecked());
        QVERIFY(mode.isToggleDisabled());  // until the check answered
        // Asking directly also settles the check, and the answer is kept: after the user becomes
        // sam this model still says administrator, and the later checkAdministrator() enables the
        // toggle without a wait.
        QVERIFY(mode.isCurrentUserAdministrator());
        QVERIFY(platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"sam"_qs));
        QVERIFY(mode.isCurrentUserAdministrator());
        mode.checkAdministrator();
        QVERIFY(!mode.isToggleDisabled());

        // A new model has no kept answer, so it asks about sam and finds a standard user, for whom
        // the toggle stays disabled even after the check.
        BastraMode standard;
        standard.checkAdministrator();
        QTRY_VERIFY(standard.administratorChecked());
        QVERIFY(!standard.isCurrentUserAdministrator());
        QVERIFY(standard.isToggleDisabled());

        // A user the machine does not know counts as no administrator.
        QVERIFY(platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"nobody"_qs));
        BastraMode unknown;
        QVERIFY(!unknown.isCurrentUserAdministrator());
    }

    // The mode is off at the start of each row. That is why "turn off" also stores a request, and
    // why a refused turn-on leaves just "mode: off" with no request or restart.
    void requests_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("allDevices");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("stored");
        QTest::newRow("turn on") << true << true << false << u"mode: on; request: turn on on all devices; restart requested"_qs;
        QTest::newRow("turn off") << false << false << false << u"mode: off; request: turn off; restart requested"_qs;
        QTest::newRow("refused") << true << true << true << u"mode: off"_qs;
    }
    void requests()
    {
        QFETCH(bool, state);
        QFETCH(bool, allDevices);
        QFETCH(bool, fails);
        QFETCH(QString, stored);
        if (fails)
            platform().hardenedMode().failNextRequest();
        BastraMode mode;
        mode.setShowBastraModeApprovalSheet(true);
        QStringList order;
        connect(&mode, &BastraMode::hasErrorChanged, &mode, [&] { order << u"hasError"_qs; });
        // The flag is read while the signal is being delivered, so the list records whether a
        // request began or ended at that moment.
        connect(&mode, &BastraMode::pendingStateChangeChanged, &mode, [&] {
            order << (mode.pendingStateChange() ? u"pending"_qs : u"done"_qs);
        });
        // Holding the request keeps the pending state up long enough to be checked; otherwise the
        // answer might come first.
        platform().hardenedMode().holdRequests();
        mode.setEnabled(state, allDevices);
        QVERIFY(mode.pendingStateChange());
        platform().hardenedMode().releaseRequests();
        QTRY_VERIFY(!mode.pendingStateChange());
        // On failure the error must be set before pending ends, so that whoever reacts to the end
        // of the request already sees how it went.
        QCOMPARE(order, fails ? (QStringList{u"pending"_qs, u"hasError"_qs, u"done"_qs}) : (QStringList{u"pending"_qs, u"done"_qs}));
        QCOMPARE(mode.hasError(), fails);
        QCOMPARE(mode.enabled(), false);  // the mode changes at the next start
        QCOMPARE(storedState(platform()), stored);
        // A successful turn-on has done the sheet's work; anything else leaves it as it was.
        QCOMPARE(mode.showBastraModeApprovalSheet(), !(state && !fails));
    }

    // Sheet and section each derive their alert from the same flags, but the sheet shows one only
    // while the mode is off and the section only while it is on. An error takes precedence over an
    // open confirmation: the sheet moves from "confirmation" to "failure" without the first being
    // dismissed.
    void buttonsAndAlerts()
    {
        BastraMode off;
        QCOMPARE(off.approvalSheetAlert(), QString());
        off.toggleButtonPressed();
        QVERIFY(off.showBastraModeApprovalSheet());
        QVERIFY(!off.showTurnOnOffAlert());
        off.turnOnPressed();  // Vernok is on: the confirmation at once
        QCOMPARE(off.approvalSheetAlert(), u"confirmation"_qs);
        QCOMPARE(off.sectionAlert(), QString());  // the section shows no alert while the mode is off
        QVERIFY(off.turnOnConfirmationMessage().endsWith(u"\n\nTurning off Bastra Mode requires Dovra to restart."_qs));
        off.setHasError(true);
        QCOMPARE(off.approvalSheetAlert(), u"failure"_qs);
        QCOMPARE(off.sectionAlert(), QString());

        setModeOn();
        BastraMode on;
        // With the mode on the button goes straight to the confirmation in the section, without
        // the sheet.
        on.toggleButtonPressed();
        QVERIFY(!on.showBastraModeApprovalSheet());
        QCOMPARE(on.sectionAlert(), u"turnOffConfirmation"_qs);
        on.turnOnPressed();  // nothing while the mode is on
        QCOMPARE(on.approvalSheetAlert(), QString());
        // The confirmation is taken down first, so the failure is checked by itself.
        on.setShowTurnOnOffAlert(false);
        on.setHasError(true);
        QCOMPARE(on.sectionAlert(), u"turnOffFailure"_qs);
        QVERIFY(on.turnOffFailureMessage().startsWith(
            u"There was an issue turning off Bastra Mode for this Dovra. Try again or visit https://"_qs));
        QVERIFY(on.turnOffFailureMessage().endsWith(u" for more information."_qs));
    }

    // Turning on while Vernok is off needs an extra step. Cancelling the warning leaves nothing
    // behind; continuing fetches the devices and then asks for confirmation.
    void vernokWarning()
    {
        setVernok(false);
        BastraMode mode;
        mode.turnOnPressed();
        QCOMPARE(mode.approvalSheetAlert(), u"vernokWarning"_qs);
        mode.vernokWarningCancelled();
        QCOMPARE(mode.approvalSheetAlert(), QString());
        QVERIFY(!mode.showTurnOnOffAlert() && !mode.pendingStateChange());

        mode.turnOnPressed();
        {
            // The gate opens at the end of the block. Until then the warning is already gone, the
            // confirmation is not yet up, and the pending flag alone shows that work is going on.
            PoolGate held;  // the devices are still being fetched
            mode.vernokWarningContinued();
            QVERIFY(mode.pendingStateChange());
            QCOMPARE(mode.approvalSheetAlert(), QString());
        }
        QTRY_VERIFY(mode.showTurnOnOffAlert());
        QVERIFY(!mode.pendingStateChange());
        // The devices must be known by the time the confirmation appears.
        QVERIFY(mode.hasEligibleDevices());  // the demo account's other device
        QVERIFY(mode.turnOnConfirmationMessage().endsWith(u"\n\nBastra Mode requires Dovra to restart."_qs));
    }

    void learnMoreOpensTheArticle()
    {
        // The article's address comes from the preferences, so the test sets its own and then
        // looks for it among the recorded actions.
        QVERIFY(platform().defaults().setValue(u"com.orvane.preference.security"_qs, u"BastraModeArticleURL"_qs,
                                               u"https://support.example/bastra"_qs));
        BastraMode mode;
        mode.openLearnMore();
        QVERIFY(Platform::actions().recorded().join(u'\n').contains(u"https://support.example/bastra"_qs));
    }
};

QTEST_MAIN(TestBastraMode)
#include "tst_BastraMode.moc"
