// The Bastra Mode page and its approval sheet as shown: the button for each user and unit, the
// restrictions, the turn-off confirmation and its failure, and the sheet's roads with and
// without Vernok.

#include "AlertLayout.h"
#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"
#include "Platform/Simulated/SimulatedIntegrityProtection.h"
#include "Security/Sections/BastraMode/BastraMode.h"

#include <QQuickItem>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Each test builds a simulated machine, puts a model and the real QML page on it, then clicks
// through the page by item names and compares three things: what is on screen, the model's flags
// and the state stored in the simulated service. A change to the machine has to be made in the
// fixture's `prepare` callback, which runs before the model exists. The model works
// asynchronously, so the tests wait for a state with QTRY macros and make plain checks only after
// such a wait. Time on the machine's clock is moved by hand, which lets the one-second limit of
// the device fetch be tested to the millisecond.
const QString kTimeOut = u"Waited too long for fetchDeviceList. Returning\u2026"_qs;

// The page of a demo machine, on screen with a model made after `prepare` changed the machine.
struct SectionFixture {
    // The order is fixed: the machine exists first as a member, `prepare` changes it, then the
    // model is made and handed to the page. A setting changed after the model is made would test a
    // live change, not the state found at opening. `prepare` is called before the constructor
    // returns, so lambdas may capture the test's locals by reference. Without a callback the demo
    // machine stays as it is.
    explicit SectionFixture(const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
    {
        if (prepare)
            prepare(machine.platform());
        mode = std::make_unique<BastraMode>();
        view.load(u"Extension/Security/Sections/BastraMode/BastraModeSection.qml"_qs,
                  {{u"model"_qs, QVariant::fromValue<QObject*>(mode.get())}});
    }

    QQuickItem* item(const QString& name) const
    {
        // A missing name is logged before null is returned, because `text` and `click` use the
        // result directly and the warning is then the last hint of which item was absent.
        QQuickItem* found = view.find(name);
        if (!found)
            qWarning("no item %s", qPrintable(name));
        return found;
    }
    // Looks through the QObject tree, since a Qt Quick Controls popup is a QObject and not a
    // QQuickItem, so a search for items would not return it.
    QObject* popup(const QString& name) const { return view.root()->findChild<QObject*>(name); }
    // For a Qt Quick Controls popup, `opened` is true only while it is visible and no enter or
    // exit transition runs. That is why callers wait with QTRY_VERIFY after a click.
    bool isOpen(const QString& name) const { return popup(name)->property("opened").toBool(); }
    // The alert's body begins where its title does.
    bool inLine(const QString& name) const
    {
        QString why;
        // The helper fills `why` with its reason, which is logged here because a failed QVERIFY at
        // the caller shows only the expression.
        const bool inLine = bodyInLineWithTitle(popup(name), &why);
        if (!inLine)
            qWarning("%s: %s", qPrintable(name), qPrintable(why));
        return inLine;
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    void click(const QString& name) const { QmlTestView::click(item(name)); }
    // The service's own record, read past the model and the page. The entries are joined with ";
    // ", so a mode, a request and a restart give "mode: off; request: turn off; restart
    // requested". With no description the result is an empty string, which none of the expected
    // texts match.
    QString stored() { return machine.platform().hardenedMode().describe().value_or(QStringList()).join(u"; "_qs); }

    // Members are destroyed in reverse order: the view goes first, then the model it shows, then
    // the machine the model works on. Reordering these declarations would leave QML bindings or
    // the model with a dangling object.
    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    std::unique_ptr<BastraMode> mode;
    QmlTestView view;
};

} // namespace

class TestBastraModeSection : public QObject {
    Q_OBJECT

private slots:
    // Two conditions have to hold together: the console user is an administrator and the unit is
    // no store demo. The second row changes only the unit and the third only the user, so each
    // condition is shown to disable the button alone.
    void theButtonFollowsTheUserAndTheUnit_data()
    {
        QTest::addColumn<QString>("consoleUser");
        QTest::addColumn<bool>("storeDemo");
        QTest::addColumn<bool>("usable");
        QTest::newRow("administrator") << u"morgan"_qs << false << true;
        QTest::newRow("administrator, store demo") << u"morgan"_qs << true << false;
        QTest::newRow("standard user") << u"sam"_qs << false << false;
    }
    void theButtonFollowsTheUserAndTheUnit()
    {
        QFETCH(QString, consoleUser);
        QFETCH(bool, storeDemo);
        QFETCH(bool, usable);
        SectionFixture f([&](Simulated::SimulatedPlatform& p) {
            QVERIFY(p.deviceFacts().setFact(u"ConsoleUser"_qs, consoleUser));
            QVERIFY(p.defaults().setValue(u"com.orvane.demo-settings"_qs, u"StoreDemoMode"_qs, storeDemo));
        });
        // The administrator check ends after the page is up. Without this wait the two unusable
        // rows could pass merely because the answer had not yet arrived.
        QTRY_VERIFY(f.mode->administratorChecked());
        QCOMPARE(f.item(u"Bastra_Toggle"_qs)->isEnabled(), usable);
    }

    // Walks the turn-off road twice on one page, first cancelled and then confirmed, which also
    // shows that a cancelled confirmation can be raised again.
    void turningOffAsksFirst()
    {
        SectionFixture f([](Simulated::SimulatedPlatform& p) { QVERIFY(p.hardenedMode().setEnabled(true, nullptr)); });
        QCOMPARE(f.text(u"Bastra_Toggle"_qs), u"Turn Off…"_qs);
        QVERIFY(f.item(u"BastraModeRestrictions"_qs)->isVisible());
        // The button becomes usable only some time after loading, so each test waits for it before
        // the first click.
        QTRY_VERIFY(f.item(u"Bastra_Toggle"_qs)->isEnabled());

        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOffConfirmation"_qs));
        QVERIFY(f.inLine(u"BastraModeTurnOffConfirmation"_qs));
        // Turning off has its own confirmation; the approval sheet belongs to turning on and must
        // stay closed.
        QVERIFY(!f.isOpen(u"BastraModeApprovalSheet"_qs));
        f.click(u"BastraModeTurnOffCancel"_qs);
        QTRY_VERIFY(!f.isOpen(u"BastraModeTurnOffConfirmation"_qs));
        QVERIFY(!f.mode->showTurnOnOffAlert());
        // Only the mode is listed, with no request and no restart, so cancelling has sent nothing
        // to the service.
        QCOMPARE(f.stored(), u"mode: on"_qs);

        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOffConfirmation"_qs));
        f.click(u"BastraModeTurnOffAndRestart"_qs);
        QTRY_VERIFY(!f.mode->pendingStateChange());
        // The service already records the mode as off while the button still offers to turn it
        // off: the page keeps the state found at opening.
        QCOMPARE(f.stored(), u"mode: off; request: turn off; restart requested"_qs);
        QVERIFY(!f.isOpen(u"BastraModeTurnOffFailure"_qs));
        QCOMPARE(f.text(u"Bastra_Toggle"_qs), u"Turn Off…"_qs);  // until the next start
    }

    // The service refuses the request, and the failure has to come up as an alert of its own once
    // the confirmation has been accepted.
    void aFailedTurnOffIsReported()
    {
        SectionFixture f([](Simulated::SimulatedPlatform& p) {
            QVERIFY(p.hardenedMode().setEnabled(true, nullptr));
            QVERIFY(p.hardenedMode().setRefusingRequests(true, nullptr));
        });
        QTRY_VERIFY(f.item(u"Bastra_Toggle"_qs)->isEnabled());
        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOffConfirmation"_qs));
        f.click(u"BastraModeTurnOffAndRestart"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOffFailure"_qs));
        QVERIFY(f.inLine(u"BastraModeTurnOffFailure"_qs));
        // Only the beginning is compared, so what follows "visit" can change without breaking the
        // test.
        QVERIFY(f.text(u"BastraModeTurnOffFailureMessage"_qs)
                    .startsWith(u"There was an issue turning off Bastra Mode for this Dovra. Try again or visit "_qs));
        f.click(u"BastraModeTurnOffFailureOK"_qs);
        QTRY_VERIFY(!f.isOpen(u"BastraModeTurnOffFailure"_qs));
        // Dismissing the alert has to clear the model's error as well, not just hide the popup.
        QVERIFY(!f.mode->hasError());
    }

    // The demo machine is used unchanged, with Vernok on, so the button in the sheet leads
    // straight to the confirmation without the Vernok warning.
    void turningOnWithVernok()
    {
        SectionFixture f;
        QCOMPARE(f.text(u"Bastra_Toggle"_qs), u"Turn On…"_qs);
        QVERIFY(!f.item(u"BastraModeRestrictions"_qs)->isVisible());
        QTRY_VERIFY(f.item(u"Bastra_Toggle"_qs)->isEnabled());

        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeApprovalSheet"_qs));
        QVERIFY(titleFits(f.item(u"BastraModeTurnOnButton"_qs)));
        // No fetch on this road: the wording of a pane that found no other device.
        f.click(u"BastraModeTurnOnButton"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
        QVERIFY(f.inLine(u"BastraModeTurnOnConfirmation"_qs));
        QVERIFY(f.text(u"BastraModeTurnOnConfirmationMessage"_qs).endsWith(u"Turning off Bastra Mode requires Dovra to restart."_qs));
        // Cancelling closes the confirmation alone. The next click is on a button inside the
        // sheet, so the sheet must have stayed open and usable.
        f.click(u"BastraModeTurnOnCancel"_qs);
        QTRY_VERIFY(!f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
        f.click(u"BastraModeTurnOnButton"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOnConfirmation"_qs));

        f.click(u"BastraModeTurnOnAndRestart"_qs);
        // After a successful request the sheet closes by itself; no test step dismisses it.
        QTRY_VERIFY(!f.isOpen(u"BastraModeApprovalSheet"_qs));
        QCOMPARE(f.stored(), u"mode: on; request: turn on on all devices; restart requested"_qs);
        QVERIFY(!f.mode->showBastraModeApprovalSheet());
    }

    // A failed turn-on leaves the user in the sheet, where it can be tried again, and leaves the
    // stored mode unchanged.
    void aFailedTurnOnIsReportedInTheSheet()
    {
        SectionFixture f([](Simulated::SimulatedPlatform& p) { p.hardenedMode().failNextRequest(); });
        QTRY_VERIFY(f.item(u"Bastra_Toggle"_qs)->isEnabled());
        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeApprovalSheet"_qs));
        f.click(u"BastraModeTurnOnButton"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
        f.click(u"BastraModeTurnOnAndRestart"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOnFailure"_qs));
        QVERIFY(f.inLine(u"BastraModeTurnOnFailure"_qs));
        QVERIFY(!f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
        QVERIFY(f.isOpen(u"BastraModeApprovalSheet"_qs));
        // Both failure alerts go with the same `hasError` of the model, so this checks that the
        // page picks the alert for the direction that failed.
        QVERIFY(!f.isOpen(u"BastraModeTurnOffFailure"_qs));
        f.click(u"BastraModeTurnOnFailureOK"_qs);
        QTRY_VERIFY(!f.isOpen(u"BastraModeTurnOnFailure"_qs));
        QVERIFY(!f.mode->hasError());
        QCOMPARE(f.stored(), u"mode: off"_qs);
    }

    // The four answers of the device list fall into three outcomes: a device is found, the fetch
    // fails at once, or it runs into the time limit. "no controller" counts as the last, so it
    // costs the full second just as "never" does.
    void withoutVernokTheDevicesChooseTheWords_data()
    {
        QTest::addColumn<QString>("deviceList");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("another device") << u"answer"_qs << true << false;
        QTest::newRow("server error") << u"error"_qs << false << false;
        QTest::newRow("no answer") << u"never"_qs << false << true;
        QTest::newRow("no controller") << u"no-controller"_qs << false << true;
    }
    void withoutVernokTheDevicesChooseTheWords()
    {
        QFETCH(QString, deviceList);
        QFETCH(bool, eligible);
        QFETCH(bool, timesOut);
        using Answer = Simulated::SimulatedCloudAccounts::DeviceListAnswer;
        // Any text other than the first three ends up as `noController`, so a mistyped row would
        // silently test that case.
        const Answer answer = deviceList == u"answer"_qs ? Answer::answer
                              : deviceList == u"error"_qs ? Answer::error
                              : deviceList == u"never"_qs ? Answer::never
                                                          : Answer::noController;
        SectionFixture f([&](Simulated::SimulatedPlatform& p) {
            QVERIFY(p.integrityProtection().setEnabled(false, nullptr));
            QVERIFY(!p.cloudAccounts().setDeviceListAnswer(answer));
        });
        QTRY_VERIFY(f.item(u"Bastra_Toggle"_qs)->isEnabled());
        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeApprovalSheet"_qs));
        f.click(u"BastraModeTurnOnButton"_qs);
        QTRY_VERIFY(f.isOpen(u"VernokWarning"_qs));

        // Capturing starts just before the click that begins the fetch, so the count of time-out
        // lines covers this fetch alone.
        LogCapture log;
        const auto waitingOneSecond = [&f] { return f.machine.platform().clock().waiting().count(1000ms); };
        // Other work may already be waiting a second on the same clock, so the test looks for a
        // rise above this count and not for a fixed number.
        const qsizetype secondsBefore = waitingOneSecond();
        f.click(u"VernokWarningContinue"_qs);
        QTRY_VERIFY(!f.isOpen(u"VernokWarning"_qs));
        if (timesOut) {
            // The fetch asks off the GUI thread before it waits on the clock: time moves once it
            // waits. The window stays responsive meanwhile; the button waits with it.
            QTRY_VERIFY(waitingOneSecond() > secondsBefore);
            QVERIFY(!f.item(u"BastraModeTurnOnButton"_qs)->isEnabled());
            QVERIFY(!f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
            // One millisecond short of the limit the confirmation must still be closed; the
            // further 1 ms makes 1000 ms and ends the wait.
            f.machine.advance(999ms);
            // Real time, which lets events run, so that a confirmation raised too early would have
            // a chance to show before the next check.
            QTest::qWait(20);
            QVERIFY(!f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
            f.machine.advance(1ms);
        }
        QTRY_VERIFY(f.isOpen(u"BastraModeTurnOnConfirmation"_qs));
        QVERIFY(f.item(u"BastraModeTurnOnButton"_qs)->isEnabled());
        // Exactly one line on a time-out and none otherwise; the server error, too, ends without
        // it.
        QCOMPARE(log.count(kTimeOut), timesOut ? 1 : 0);
        QCOMPARE(f.mode->hasEligibleDevices(), eligible);
        // The blank line before the last sentence is part of the comparison. The longer text also
        // ends in "requires Dovra to restart.", so the shared tail alone could not tell the two
        // wordings apart.
        QVERIFY(f.text(u"BastraModeTurnOnConfirmationMessage"_qs)
                    .endsWith(eligible ? u"\n\nBastra Mode requires Dovra to restart."_qs
                                       : u"\n\nTurning off Bastra Mode requires Dovra to restart."_qs));
    }

    // Backs out one level at a time: the warning's Cancel returns to a sheet that is still usable,
    // and the sheet's Cancel then closes that.
    void cancellingTheVernokWarningChangesNothing()
    {
        SectionFixture f([](Simulated::SimulatedPlatform& p) { QVERIFY(p.integrityProtection().setEnabled(false, nullptr)); });
        QTRY_VERIFY(f.item(u"Bastra_Toggle"_qs)->isEnabled());
        f.click(u"Bastra_Toggle"_qs);
        QTRY_VERIFY(f.isOpen(u"BastraModeApprovalSheet"_qs));
        f.click(u"BastraModeTurnOnButton"_qs);
        QTRY_VERIFY(f.isOpen(u"VernokWarning"_qs));
        QVERIFY(f.inLine(u"VernokWarning"_qs));
        f.click(u"VernokWarningCancel"_qs);
        QTRY_VERIFY(!f.isOpen(u"VernokWarning"_qs));
        QVERIFY(f.isOpen(u"BastraModeApprovalSheet"_qs));
        // The warning is gone from the model too, no confirmation was raised and no fetch is under
        // way.
        QVERIFY(!f.mode->pendingStateChange() && !f.mode->showTurnOnOffAlert() && !f.mode->showVernokAlert());
        QVERIFY(f.item(u"BastraModeTurnOnButton"_qs)->isEnabled());
        f.click(u"BastraModeSheetCancel"_qs);
        QTRY_VERIFY(!f.isOpen(u"BastraModeApprovalSheet"_qs));
        QVERIFY(!f.mode->showBastraModeApprovalSheet());
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated .moc must be included
// after it; without that the test slots have no meta-object code to link.
QTEST_MAIN(TestBastraModeSection)
#include "tst_BastraModeSection.moc"
