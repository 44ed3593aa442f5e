// Approving, saving, the restore point and restarting, against the simulated policy, client,
// prompts and restart service.

#include "ExtensionRecords.h"
#include "LogCapture.h"
#include "TestMachine.h"

#include "Security/Sections/Extensions/SystemExtensionsManager.h"

#include "Platform/ActionLog.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedExtensionApprovalClient.h"
#include "Platform/Simulated/SimulatedExtensionStore.h"
#include "Platform/Simulated/SimulatedKernelExtensionPolicy.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedRestartService.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using Mode = SystemExtensionsManager::Mode;
using Store = Simulated::SimulatedExtensionStore;

namespace {

constexpr int kTimeout = 30000;  // password checks are slow by design

// A machine with the records and settings a test puts there, a window for the prompts, and a
// manager that has done its first refresh.
struct Fixture {
    // Members are destroyed in reverse order, so the manager goes first, then the window, and the
    // machine they rely on last. Keep the machine at the top.
    TestMachine machine;
    QWindow window;
    std::unique_ptr<SystemExtensionsManager> manager;

    // The order matters: the store is filled before the manager exists, because its constructor
    // starts the refresh that reads it, and the wait follows at once so that the signal is not
    // missed. A failing QVERIFY would merely return from the constructor and let the test go on
    // without lists, so a missing refresh ends the run with qFatal.
    explicit Fixture(const std::function<void(Store::State&)>& setUp)
    {
        put(setUp);
        window.create();
        manager = std::make_unique<SystemExtensionsManager>();
        if (!refreshed())
            qFatal("no first refresh");
    }
    // A failed check returns from the test at once, perhaps while updates are held. Letting them
    // go here, before the members are destroyed, keeps a held update from outlasting its test.
    ~Fixture() { store().releaseUpdates(); }

    // The administrator who answers prompts (making the password's hash takes a while).
    void answerAsAdministrator()
    {
        QString error;
        QVERIFY2(machine.platform().directory().addUser(u"ada"_qs, QString(), "right horse", true, &error),
                 qPrintable(error));
        // The answer may be given before the prompt is asked for or while it is already waiting;
        // the tests below do both.
        prompts().answerNextPrompt(u"ada"_qs, "right horse");
    }
    Store& store() { return machine.platform().extensionStore(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
    void put(const std::function<void(Store::State&)>& edit) { ExtensionRecords::put(machine, edit); }
    // Waits for a refresh published after this call, so it must follow refresh() with no event
    // loop run in between.
    bool refreshed()
    {
        QSignalSpy spy(manager.get(), &SystemExtensionsManager::refreshed);
        return spy.wait(kTimeout);
    }
    // Saves and waits until every update of the save ended (the lists follow a refresh later).
    void saveAndSettle()
    {
        // The return value is ignored, so a refused save is not noticed here. Tests about refusal
        // call saveAllowedExtensions() themselves.
        manager->saveAllowedExtensions(&window);
        waitForUpdates();
    }
    // On a timeout the macro marks the test as failed but returns just from this helper; the
    // caller carries on with its next line.
    void waitForUpdates() { QTRY_VERIFY_WITH_TIMEOUT(!manager->isSavingExtensions(), kTimeout); }
    // Reads the store anew and returns a copy. An update made later does not show in it, so call
    // this again for each check.
    Store::State state() { return *store().read(); }
};

// Policy under which approval, restart and shut down ask for no password. Tests use it to leave
// out the prompt, or to make sure that a prompt they count has another cause.
void noAdministratorNeeded(Store::State& s)
{
    s.policy.requiresAdministratorToApproveUpdates = false;
}

} // namespace

// The tests follow the road of a save: approve a record or set switches, start the save, wait for
// its updates, then look at three places: the store for what was sent, the manager for errors and
// mode, and the recorded actions for a restart. Where nothing should happen, a short wait comes
// before the check so that a late event would still be caught.
class TestSystemExtensionsManagerSaving : public QObject {
    Q_OBJECT

private slots:
    void approvingWithoutRecordsDoesNothing()
    {
        Fixture f([](Store::State&) {});
        int calls = 0;
        f.manager->approvePendingExtension(&f.window, [&](bool) { ++calls; });
        QTest::qWait(50);
        // With nothing to approve the callback is not called at all, not even with false, so a
        // caller cannot count on an answer.
        QCOMPARE(calls, 0);
        QCOMPARE(f.prompts().promptsBegun(), 0);
    }

    // Approve then save: the kernel record first; it keeps its switch off but is sent allowed.
    void approveThenSave()
    {
        Fixture f([](Store::State& s) {
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs)};
            s.system = {ExtensionRecords::system(u"com.beta"_qs)};
        });
        f.answerAsAdministrator();
        // Left empty until the callback runs, which tells "not answered yet" from "refused".
        std::optional<bool> approved;
        LogCapture log;
        f.manager->approvePendingExtension(&f.window, [&](bool ok) { approved = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(approved.has_value(), kTimeout);
        QVERIFY(*approved);
        QVERIFY(log.contains(u"Authentication success"_qs, QtInfoMsg));
        ExtensionWrapper* kernel = f.manager->pendingKernelExtensions().first();
        // Approval sets the flag on the record and leaves the wrapper's switch alone, so the two
        // differ here. It covers just the first record, kernel before system, and so the system
        // record stays as it was.
        QVERIFY(kernel->kernelExtension()->allowed);
        QVERIFY(!kernel->isOn());
        QVERIFY(!f.manager->pendingSystemExtensions().first()->systemExtension()->enabled);

        f.saveAndSettle();
        // The state line is made from the switches and therefore names no allowed extension,
        // although the record is sent as allowed, as the listing below shows.
        QVERIFY(log.messages().filter(u"Allowing kernel extensions: []"_qs).size() == 1);
        QVERIFY(log.contains(u"Updating kernel extensions"_qs));
        QVERIFY(log.contains(u"Updating system extensions"_qs));
        QString out;
        QCOMPARE(f.machine.dovractl({u"extension"_qs, u"list"_qs}, &out), 0);
        QVERIFY(out.contains(u"kernel\tAcme\tcom.acme\t-\t-\tallowed"_qs));
        QVERIFY(out.contains(u"system\tcom.beta\tBeta\tBeta Inc\t-\tpending"_qs));
        // Two records were pending. The kernel one is now allowed and has left the list, and one
        // system record alone gives needsApproval.
        QTRY_COMPARE(f.manager->mode(), Mode::needsApproval);
        QVERIFY(!f.manager->isPresentingRefreshError());
        QVERIFY(!f.manager->shouldPromptForRebootAfterSave());
    }

    // Each road ends in false with its own error code in the log: -1 when the user cancels, 1 when
    // there is no window to show the prompt on, -3 when a prompt is already up.
    void approvalRefused_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("code");
        QTest::newRow("cancelled") << u"cancel"_qs << -1;
        QTest::newRow("no window") << u"no window"_qs << 1;
        QTest::newRow("prompt already shown") << u"twice"_qs << -3;
    }

    void approvalRefused()
    {
        QFETCH(QString, road);
        QFETCH(int, code);
        Fixture f([](Store::State& s) { s.system = {ExtensionRecords::system(u"com.beta"_qs)}; });
        LogCapture log;
        QList<bool> answers;
        const auto then = [&](bool ok) { answers << ok; };
        if (road == u"no window"_qs) {
            f.manager->approvePendingExtension(nullptr, then);
            QVERIFY(log.contains(u"Missing window!"_qs));
        } else if (road == u"twice"_qs) {
            f.manager->approvePendingExtension(&f.window, then);
            f.manager->approvePendingExtension(&f.window, then);
            // The second call is refused while the first prompt still waits. Only after that
            // refusal is seen is the first prompt cancelled, which gives the second false.
            QTRY_COMPARE(answers, QList<bool>{false});
            f.prompts().cancelNextPrompt();
        } else {
            f.prompts().cancelNextPrompt();
            f.manager->approvePendingExtension(&f.window, then);
        }
        // Every request gets an answer of its own: two calls, two answers; otherwise one.
        QTRY_VERIFY(!answers.isEmpty() && answers.size() == (road == u"twice"_qs ? 2 : 1));
        QVERIFY(!answers.contains(true));
        QVERIFY(!f.manager->pendingSystemExtensions().first()->systemExtension()->enabled);
        const QStringList errors = log.messages().filter(u"Authentication error: "_qs);
        QVERIFY(!errors.isEmpty());
        // The "twice" road logs two errors, one for each request, and the code looked for may be
        // in either; the other roads log one, which is both first and last.
        QVERIFY(errors.last().contains(u"(%1)"_qs.arg(code)) || errors.first().contains(u"(%1)"_qs.arg(code)));
    }

    void administratorNotRequired()
    {
        Fixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.system = {ExtensionRecords::system(u"com.beta"_qs)};
        });
        QVERIFY(!f.manager->requiresAdminAuth());
        bool approved = false;
        f.manager->approvePendingExtension(&f.window, [&](bool ok) { approved = ok; });
        // A plain bool is enough and nothing is waited for, because the callback runs before
        // approvePendingExtension() returns.
        QVERIFY(approved);  // at once, on the caller's thread
        QVERIFY(f.manager->pendingSystemExtensions().first()->systemExtension()->enabled);

        // The shut down needs no prompt either.
        f.manager->downgrade(&f.window);
        QTRY_COMPARE(Platform::actions().recorded(), QStringList{u"shut down"_qs});
        QCOMPARE(f.prompts().promptsBegun(), 0);
    }

    // A refresh during the prompt replaces the lists: the approval still reaches the save.
    void approvalSurvivesARefresh()
    {
        Fixture f([](Store::State& s) { s.kernel = {ExtensionRecords::kernel(u"Acme"_qs)}; });
        ExtensionWrapper* before = f.manager->pendingKernelExtensions().first();
        std::optional<bool> approved;
        f.manager->approvePendingExtension(&f.window, [&](bool ok) { approved = ok; });
        f.manager->refresh();
        QVERIFY(f.refreshed());
        // A refresh publishes new wrappers, so a pointer taken earlier no longer names an entry of
        // the list. It is used here just as an address to compare.
        QVERIFY(f.manager->pendingKernelExtensions().first() != before);
        f.answerAsAdministrator();
        QTRY_VERIFY_WITH_TIMEOUT(approved.has_value(), kTimeout);
        f.saveAndSettle();
        // The approval came after the lists were replaced. Had it marked only the record that was
        // first when the prompt opened, the save would have sent the new record as not allowed.
        QVERIFY(f.state().kernel.first().allowed);
    }

    // Kernel records are sent only after the evaluation when updates need authentication.
    void updatesThatNeedAuthentication_data()
    {
        QTest::addColumn<bool>("passes");
        QTest::newRow("evaluated") << true;
        QTest::newRow("evaluation cancelled") << false;
    }

    void updatesThatNeedAuthentication()
    {
        QFETCH(bool, passes);
        Fixture f([](Store::State& s) {
            // Approval and restart are set to need no administrator, so the single prompt counted
            // below can come only from the evaluation ahead of the kernel update.
            noAdministratorNeeded(s);
            s.policy.updatesRequireAuthentication = true;
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs, {}, true)};
        });
        f.manager->pendingKernelExtensions().first()->setIsOn(true);
        if (passes)
            f.answerAsAdministrator();
        else
            f.prompts().cancelNextPrompt();
        LogCapture log;
        f.manager->saveAllowedExtensions(&f.window);
        // The user's agreement arrives while the save is still running. It leads to a restart if
        // the update succeeds and to nothing if the evaluation is cancelled.
        f.manager->setUserAgreedToReboot(true);
        f.waitForUpdates();
        QVERIFY(!f.manager->shouldPromptForRebootAfterSave());  // restarted, or nothing saved
        QVERIFY(log.contains(u"kernelExtensionPolicy requires authentication on updates"_qs));
        QCOMPARE(f.prompts().promptsBegun(), 1);
        // A cancelled evaluation stops the update before it reaches the store, so the record stays
        // not allowed and the failure is published as a refresh error.
        QCOMPARE(f.state().kernel.first().allowed, passes);
        QCOMPARE(f.manager->isPresentingRefreshError(), !passes);
        if (passes) {
            QTRY_COMPARE(Platform::actions().recorded(), QStringList{u"restart"_qs});
            QTRY_COMPARE(f.manager->mode(), Mode::needsReboot);
        } else {
            QCOMPARE(log.messages().filter(u"evaluatePolicy failed: "_qs).size(), 1);
            QVERIFY(!f.manager->lastRefreshErrorDescription().isEmpty());
            // A restart would be recorded a little after the save ended, so the empty list means
            // something only after a pause.
            QTest::qWait(50);
            QVERIFY(Platform::actions().recorded().isEmpty());
        }
    }

    void failingUpdatePublishesTheError_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::newRow("kernel") << true;
        QTest::newRow("system") << false;
    }

    void failingUpdatePublishesTheError()
    {
        QFETCH(bool, kernel);
        Fixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs, {}, true)};
            s.system = {ExtensionRecords::system(u"com.beta"_qs, true)};
        });
        // One of the two updates is made to fail, so that each row can show that the other is not
        // held back by it.
        if (kernel)
            f.machine.platform().kernelExtensionPolicy().failNextUpdate();
        else
            f.machine.platform().extensionApprovalClient().failNextUpdate();
        // Both lists hold wrappers of one type and can be joined; every record of either kind is
        // switched on.
        for (ExtensionWrapper* wrapper : f.manager->pendingKernelExtensions() + f.manager->pendingSystemExtensions())
            wrapper->setIsOn(true);
        LogCapture log;
        f.manager->saveAllowedExtensions(&f.window);
        f.manager->setUserAgreedToReboot(true);
        f.waitForUpdates();
        // The error must already be published when isSavingExtensions() turns false, hence no
        // further waiting.
        QVERIFY(f.manager->isPresentingRefreshError());
        QCOMPARE(f.manager->lastRefreshErrorDescription(), kernel ? u"The kernel-extension policy could not be updated."_qs
                                                                  : u"The system extensions could not be updated."_qs);
        QCOMPARE(log.messages().filter(kernel ? u"kernelExtensionPolicy found error: "_qs
                                              : u"systemExtensionsError found error: "_qs).size(), 1);
        // The other update went through; the failed one is still pending; no restart.
        QCOMPARE(f.state().kernel.first().allowed, !kernel);
        QCOMPARE(f.state().system.first().enabled, kernel);
        QTRY_COMPARE(f.manager->mode(), Mode::needsApproval);
        QTest::qWait(50);
        // The user had agreed to restart, but one failed update is enough to drop the restart.
        QVERIFY(Platform::actions().recorded().isEmpty());
    }

    // An update works on the records as they stood when the save started, whatever a refresh
    // publishes meanwhile; a second save while the kernel update runs is refused, and says so.
    void heldUpdateWhileARefreshReplacesTheLists()
    {
        Fixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.kernel = {ExtensionRecords::kernel(u"First"_qs)};
        });
        f.manager->pendingKernelExtensions().first()->setIsOn(true);
        // Holding updates stops the save halfway, so that the refresh and the second save below
        // surely happen while it runs.
        f.store().holdUpdates();
        f.manager->saveAllowedExtensions(&f.window);
        QVERIFY(f.manager->isSavingKernelExtensions());
        // Waits until the update has reached the store and is held there; before that the test
        // could not tell a held update from one not yet started.
        QTRY_COMPARE(f.store().waitingUpdates(), 1);

        f.put([](Store::State& s) { s.kernel.append(ExtensionRecords::kernel(u"Second"_qs)); });
        f.manager->refresh();
        QVERIFY(f.refreshed());
        QCOMPARE(f.manager->pendingKernelExtensions().size(), 2);
        // "Second" is switched on as well, although the running update began without it. The
        // switch must not slip into that update.
        for (ExtensionWrapper* wrapper : f.manager->pendingKernelExtensions())
            wrapper->setIsOn(true);
        LogCapture log;
        QVERIFY(!f.manager->saveAllowedExtensions(&f.window));
        // The refused save logs an empty line and the refusal, and no state line, since the
        // comparison covers every message captured.
        QCOMPARE(log.messages(),
                 (QStringList{QString(), u"An update of the extensions is running; this save is not made."_qs}));

        f.store().releaseUpdates();
        f.waitForUpdates();
        QVERIFY(f.state().kernel.at(0).allowed);
        // The update carried just "First". "Second" is still pending, so the refresh that follows
        // ends in needsApproval.
        QVERIFY(!f.state().kernel.at(1).allowed);
        QTRY_COMPARE(f.manager->mode(), Mode::needsApproval);
    }

    // The restart the user agreed to waits for every update of the save, the system one too.
    void restartWaitsForEveryUpdate_data()
    {
        QTest::addColumn<bool>("withKernel");
        QTest::newRow("kernel and system") << true;
        QTest::newRow("system only") << false;
    }

    void restartWaitsForEveryUpdate()
    {
        QFETCH(bool, withKernel);
        Fixture f([withKernel](Store::State& s) {
            noAdministratorNeeded(s);
            if (withKernel)
                s.kernel = {ExtensionRecords::kernel(u"Acme"_qs)};
            s.system = {ExtensionRecords::system(u"com.beta"_qs, true)};
        });
        f.store().holdUpdates();
        LogCapture log;
        QVERIFY(f.manager->saveAllowedExtensions(&f.window));
        QVERIFY(!f.manager->shouldPromptForRebootAfterSave());  // offered once the save ended well
        QVERIFY(f.manager->isSavingExtensions());
        // In the "system only" row a save is running but no kernel update is, so the two
        // properties must differ.
        QCOMPARE(f.manager->isSavingKernelExtensions(), withKernel);
        f.manager->setUserAgreedToReboot(true);
        // Both updates wait at the same time: the system update does not wait for the kernel one
        // to finish. Either may therefore end last, and the restart has to wait for both.
        QTRY_COMPARE(f.store().waitingUpdates(), withKernel ? 2 : 1);
        f.store().releaseUpdates();
        f.waitForUpdates();
        QTRY_COMPARE(Platform::actions().recorded(), QStringList{u"restart"_qs});
        const QStringList lines = log.messages();
        // indexOf gives -1 for a missing line. A missing restart line fails the checks below,
        // since -1 is not greater than any result, while an update that did not run and logged
        // nothing does not get in the way.
        const qsizetype restart = lines.indexOf(u"Requesting restart"_qs);
        QVERIFY(restart > lines.indexOf(u"Finishing systemExtensions update"_qs));
        QVERIFY(restart > lines.indexOf(u"Finishing kernelExtension update"_qs));
        // Two updates finish, yet the restart is asked for once.
        QCOMPARE(lines.count(u"Requesting restart"_qs), 1);
        QVERIFY(!f.manager->shouldShowProgressSheet());
    }

    void restartNeedsAnAdministrator_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("cancelled") << false;
    }

    void restartNeedsAnAdministrator()
    {
        QFETCH(bool, answered);
        // The policy is left as the machine has it, which asks for an administrator, so reboot()
        // has to go through a prompt.
        Fixture f([](Store::State&) {});
        if (answered)
            f.answerAsAdministrator();
        else
            f.prompts().cancelNextPrompt();
        LogCapture log;
        f.manager->reboot(&f.window);
        // This line is logged as soon as reboot() is called, before the prompt is answered. It
        // does not show that the machine restarts; the recorded action does.
        QVERIFY(log.contains(u"Requesting restart"_qs, QtInfoMsg));
        if (answered) {
            QTRY_COMPARE_WITH_TIMEOUT(Platform::actions().recorded(), QStringList{u"restart"_qs}, kTimeout);
        } else {
            QTRY_VERIFY(!log.messages().filter(u"Authentication error: "_qs).isEmpty());
            QTest::qWait(50);
            QVERIFY(Platform::actions().recorded().isEmpty());
        }
    }

    void failedRestartRequestIsLogged()
    {
        // With no prompt in the way, the failing request itself is the only thing that can stop
        // the restart.
        Fixture f(noAdministratorNeeded);
        f.machine.platform().restart().failNextRequest();
        LogCapture log;
        f.manager->reboot(&f.window);
        QTRY_VERIFY(log.contains(u"RestartService (-1): The request could not be sent to the system."_qs, QtCriticalMsg));
        QVERIFY(Platform::actions().recorded().isEmpty());
    }

    void restorePoint()
    {
        Fixture f([](Store::State& s) {
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs), ExtensionRecords::kernel(u"Gone"_qs)};
            s.system = {ExtensionRecords::system(u"com.beta"_qs)};
        });
        const auto& kernel = f.manager->pendingKernelExtensions();
        kernel.at(0)->setIsOn(true);
        LogCapture log;
        f.manager->createExtensionsRestorePoint();
        // A key is the kind, a bar and the wrapper's id: "Acme" with "com.acme" and no path gives
        // "kernel|Acmecom.acme". The kind keeps a kernel and a system record with equal ids apart.
        // The entries come in key order.
        QVERIFY(log.contains(u"Saved approvals: {\"kernel|Acmecom.acme\": true, \"kernel|Gonecom.gone\": false, "
                             "\"system|com.beta\": false}"_qs,
                             QtInfoMsg));
        kernel.at(0)->setIsOn(false);
        f.manager->pendingSystemExtensions().first()->setIsOn(true);

        // One record has left the list meanwhile: the others are restored all the same.
        f.put([](Store::State& s) { s.kernel.removeLast(); });
        f.manager->refresh();
        QVERIFY(f.refreshed());
        // The refresh brought new wrappers, so the switches are set once more to the opposite of
        // the saved values: the kernel record off, saved as true, and the system record on, saved
        // as false. Without this the restore could pass without doing anything.
        f.manager->pendingKernelExtensions().first()->setIsOn(false);
        f.manager->pendingSystemExtensions().first()->setIsOn(true);
        f.manager->restoreAllowedExtensions();
        QVERIFY(f.manager->pendingKernelExtensions().first()->isOn());
        // Restoring goes through to the record, not just to the switch the user sees.
        QVERIFY(f.manager->pendingKernelExtensions().first()->kernelExtension()->allowed);
        QVERIFY(!f.manager->pendingSystemExtensions().first()->isOn());
        // The saved entry of a record that has gone is logged as critical, with its key, an en
        // dash and its value, and is then passed over.
        QVERIFY(log.contains(u"Unknown extension for kernel|Gonecom.gone\u2013false"_qs, QtCriticalMsg));
        // A restore uses up its restore point. The second call below therefore has an empty map to
        // go through and logs just the opening line.
        QVERIFY(f.manager->lastExtensionsRestorePoint().isEmpty());

        log.clear();
        f.manager->restoreAllowedExtensions();
        QCOMPARE(log.messages(), QStringList{u"Canceling approvals back to: {}"_qs});
    }

    // Two records with one id share one entry: the later one's value, restored to the first.
    void restorePointWithEqualIds()
    {
        Fixture f([](Store::State& s) { s.kernel = {ExtensionRecords::kernel(u"Twin"_qs), ExtensionRecords::kernel(u"Twin"_qs)}; });
        const auto& kernel = f.manager->pendingKernelExtensions();
        kernel.at(1)->setIsOn(true);
        f.manager->createExtensionsRestorePoint();
        // Both records give the key "kernel|Twincom.twin". The first writes false and the second
        // overwrites it with true, so one entry is left.
        QCOMPARE(f.manager->lastExtensionsRestorePoint(), (QMap<QString, bool>{{u"kernel|Twincom.twin"_qs, true}}));
        kernel.at(1)->setIsOn(false);
        f.manager->restoreAllowedExtensions();
        // The lookup by key stops at the first twin, which is switched on. The second keeps the
        // false set just above, though it was the one that had been on.
        QVERIFY(kernel.at(0)->isOn());
        QVERIFY(!kernel.at(1)->isOn());
    }

    void restorePointOfTestRecords()
    {
        TestMachine machine;
        Platform::defaults().setValue(u"com.orvane.preference.security"_qs, u"MockExtensions"_qs, true);
        SystemExtensionsManager manager;
        // No refresh is waited for, as the test records exist once the constructor returns. The
        // saved state is the first off and the second on; both are then reversed, so the restore
        // has to change each of them.
        manager.pendingMockExtensions().at(1)->setIsOn(true);
        manager.createExtensionsRestorePoint();
        manager.pendingMockExtensions().at(0)->setIsOn(true);
        manager.pendingMockExtensions().at(1)->setIsOn(false);
        manager.restoreAllowedExtensions();
        QVERIFY(!manager.pendingMockExtensions().at(0)->isOn());
        // Read from the record itself, which shows that the restore writes through for test
        // records too.
        QVERIFY(manager.pendingMockExtensions().at(1)->mockExtension()->isEnabled());
    }
};

QTEST_MAIN(TestSystemExtensionsManagerSaving)
#include "tst_SystemExtensionsManagerSaving.moc"
