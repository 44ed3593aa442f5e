// The simulated kernel-extension policy, extension-approval client, restart service and policy
// evaluation of local authentication, and their dovractl verbs.

#include "ExtensionRecords.h"
#include "LogCapture.h"
#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Defaults.h"
#include "Platform/ExtensionApprovalClient.h"
#include "Platform/KernelExtensionPolicy.h"
#include "Platform/LocalAuthentication.h"
#include "Platform/Platform.h"
#include "Platform/RestartService.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedExtensionApprovalClient.h"
#include "Platform/Simulated/SimulatedExtensionStore.h"
#include "Platform/Simulated/SimulatedKernelExtensionPolicy.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedRestartService.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using Policy = Platform::LocalAuthenticationContext::Policy;
using Store = Simulated::SimulatedExtensionStore;
using ExtensionRecords::put;

namespace {

// Waits for the future while the event loop runs (prompts and their answers live there).
template<class T>
T wait(QFuture<T> future)
{
    // Polls in slices of 10 ms for at most 30 seconds, so a future that never finishes ends the
    // test instead of hanging it.
    QDeadlineTimer deadline(30000);
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    // The fatal message aborts the whole test program. Going on would be worse: result() on an
    // unfinished future blocks this thread, and no queued answer could then reach a prompt.
    if (!future.isFinished())
        qFatal("the future did not finish");
    return future.result();
}

} // namespace

// The test functions build their own TestMachine, so no record, user or injected failure carries
// over. They arrange state through put, dovractl or the simulated objects behind
// machine.platform(), act through the Platform accessors that production callers use, and check
// the result through either side.
class TestSimulatedExtensions : public QObject {
    Q_OBJECT

private slots:
    void approvalsLeaveThePendingLists()
    {
        TestMachine machine;
        // Both kernel records share the team name and differ only in their bundle ids, so
        // approving one shows whether an update can tell them apart. Only the first is built with
        // the extra true, which the restart check further down relies on.
        put(machine, [](Store::State& s) {
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs, {u"com.acme.a"_qs}, true),
                        ExtensionRecords::kernel(u"Acme"_qs, {u"com.acme.b"_qs})};
            s.system = {ExtensionRecords::system(u"com.beta.filter"_qs)};
        });
        auto& policy = Platform::kernelExtensionPolicy();
        auto& client = Platform::extensionApprovalClient();
        QCOMPARE(policy.pendingApprovals()->size(), 2);
        // A restart is not called for while the record that wants one is still pending; allowing
        // it is what turns this answer around.
        QVERIFY(!policy.requiresRebootForInstallation());

        auto approved = policy.pendingApprovals()->first();
        approved.allowed = true;
        // The second item matches nothing in the store. The update still reports success, and the
        // next comparison shows that the unknown item was not added as a new pending record. The
        // empty context is enough because this store does not ask for authentication.
        QVERIFY(!policy.update({approved, ExtensionRecords::kernel(u"Nobody"_qs, {u"com.gone"_qs})}, {}));
        QCOMPARE(*policy.pendingApprovals(), (QList{ExtensionRecords::kernel(u"Acme"_qs, {u"com.acme.b"_qs})}));
        QVERIFY(policy.requiresRebootForInstallation());  // the allowed one needs a restart

        std::optional<Platform::Error> error;
        // The client lists its items as a variant, and std::get throws if the entry holds another
        // alternative, so this line also checks the kind of item returned.
        auto system = std::get<Platform::SystemExtensionPolicyItem>(client.listPendingApprovalExtensions(&error)->first());
        QVERIFY(!error);
        // System items are approved through enabled, where kernel items use allowed.
        system.enabled = true;
        QVERIFY(!client.update({system}));
        QVERIFY(client.listPendingApprovalExtensions(&error)->isEmpty());

        // Failures injected by the tests.
        machine.platform().kernelExtensionPolicy().failNextUpdate();
        // The injected failure lasts for one call: this update gets updateFailed, and the same
        // call on the next line succeeds.
        QCOMPARE(policy.update({}, {})->code, int(Platform::KernelExtensionPolicy::updateFailed));
        QVERIFY(!policy.update({}, {}));
        // The client has a failure switch of its own, separate from that of the kernel policy.
        machine.platform().extensionApprovalClient().failNextUpdate();
        QVERIFY(client.update({}));
    }

    // An unreadable file gives empty lists and a logged error; it is never written over.
    void unreadableStoreIsNeverRewritten()
    {
        TestMachine machine;
        auto& store = machine.platform().extensionStore();
        // This is well-formed XML with a string where the Kernel array belongs, so the reading
        // fails on the shape of the data and not on its syntax.
        const QByteArray garbage = "<plist><dict><key>Kernel</key><string>oops</string></dict></plist>";
        {
            // The inner scope closes the file, which flushes the bytes to disk before the store
            // reads them.
            QFile file(store.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        // Capturing starts before the first read, so the warning that read logs is the first
        // entry.
        LogCapture log;
        // pendingApprovals returns only a list, so the log is the one place where this failure
        // shows. The approval client below also hands the error back through its out parameter.
        QVERIFY(Platform::kernelExtensionPolicy().pendingApprovals()->isEmpty());
        std::optional<Platform::Error> error;
        QVERIFY(Platform::extensionApprovalClient().listPendingApprovalExtensions(&error)->isEmpty());
        QVERIFY(error && error->message.contains(u"Kernel and System must be arrays"_qs));
        QVERIFY(!log.entries().isEmpty() && log.entries().first().type == QtWarningMsg);

        // Three ways of writing are tried in turn: the kernel policy, the approval client and the
        // dovractl verb. Each must fail, because saving a store that could not be read would
        // replace its contents with just the new record.
        QCOMPARE(Platform::kernelExtensionPolicy().update({ExtensionRecords::kernel(u"A"_qs, {u"a"_qs})}, {})->code,
                 int(Platform::KernelExtensionPolicy::updateFailed));
        QVERIFY(Platform::extensionApprovalClient().update({ExtensionRecords::system(u"s"_qs)}));
        QString err;
        QVERIFY(machine.dovractl({u"extension"_qs, u"add"_qs, u"system"_qs, u"s"_qs, u"A"_qs, u"D"_qs}, nullptr, &err) != 0);
        QVERIFY(err.startsWith(u"dovractl: cannot read"_qs));
        QFile file(store.file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the raw bytes also catches a rewrite that would keep the same meaning but
        // change the formatting.
        QCOMPARE(file.readAll(), garbage);
    }

    // The passes column tells whether the typed credentials satisfy the policy. It does not tell
    // whether the kernel-extension policy accepts the context afterwards; the test works that out
    // from passes and policy together.
    void evaluatedContextPassesThePolicy_data()
    {
        QTest::addColumn<Policy>("policy");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("passes");
        QTest::newRow("administrator") << Policy::administratorAuthentication << u"ada"_qs << QByteArray("right horse") << true;
        // The password is right for stan, who is added without administrator rights, so the row
        // fails on the rights alone.
        QTest::newRow("standard user") << Policy::administratorAuthentication << u"stan"_qs << QByteArray("standard pw") << false;
        // The test makes stan the console user, and the password is checked against him whatever
        // name was typed.
        QTest::newRow("owner, name ignored") << Policy::deviceOwnerAuthentication << u"whoever"_qs << QByteArray("standard pw") << true;
        // The name is right this time, but the password is the one ada has in the first row, so it
        // does not match the owner's.
        QTest::newRow("owner, wrong password") << Policy::deviceOwnerAuthentication << u"stan"_qs << QByteArray("right horse") << false;
    }

    // Runs one context through three stages: a first evaluation with the row's credentials, an
    // update of the kernel-extension policy with the externalized context, and, for rows that
    // passed, a second evaluation that shows whether the prompt comes back.
    void evaluatedContextPassesThePolicy()
    {
        QFETCH(Policy, policy);
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(bool, passes);
        TestMachine machine;
        auto& platform = machine.platform();
        QString error;
        // Only the administrator row needs ada. In the other rows stan is the only user this test
        // adds.
        if (user == u"ada"_qs)
            QVERIFY(platform.directory().addUser(u"ada"_qs, QString(), "right horse", true, &error));
        QVERIFY(platform.directory().addUser(u"stan"_qs, QString(), "standard pw", false, &error));
        // This fact is what gives the machine a device owner; deviceOwnerNeedsAnOwner shows the
        // result without it.
        QVERIFY(platform.deviceFacts().setFact(u"ConsoleUser"_qs, u"stan"_qs));
        // Without this setting an update succeeds even with an empty context, as
        // approvalsLeaveThePendingLists shows, and the acceptance check below would prove nothing.
        put(machine, [](Store::State& s) { s.policy.updatesRequireAuthentication = true; });

        const auto context = Platform::localAuthentication().createContext();
        // The answer is queued before the evaluation starts, so the prompt finds it waiting. In
        // failing rows a cancel is queued behind it, and the evaluation then ends with userCancel
        // rather than running into the time limit of wait.
        platform.prompts().answerNextPrompt(user, password);
        if (!passes)
            platform.prompts().cancelNextPrompt();  // a wrong try leaves the prompt open
        const std::optional<Platform::Error> outcome = wait(Platform::evaluatePolicy(context, policy, u"Reason"_qs));
        // An empty outcome means success, hence the negation.
        QCOMPARE(!outcome, passes);
        if (!passes)
            QCOMPARE(outcome->code, int(Platform::LocalAuthenticationContext::userCancel));
        // The count is one in failing rows as well: the wrong answer and the cancel both went to
        // the same prompt.
        QCOMPARE(platform.prompts().promptsBegun(), 1);

        // The kernel-extension policy takes only a context that passed administrator authentication.
        const auto update = Platform::kernelExtensionPolicy().update({}, context->externalizedContext());
        // For the owner row passes is true but the policy is deviceOwnerAuthentication, so
        // accepted is false and the update must return authenticationRequired. Only the
        // administrator row gives true.
        const bool accepted = passes && policy == Policy::administratorAuthentication;
        QCOMPARE(!update, accepted);
        if (!accepted)
            QCOMPARE(update->code, int(Platform::KernelExtensionPolicy::authenticationRequired));

        // A context that passed an administrator answers again without a prompt; the device owner
        // is asked on every evaluation. A new context asks again.
        if (passes && policy == Policy::deviceOwnerAuthentication) {
            // The cancel makes the second evaluation return an error, which could not happen if
            // the earlier pass were reused. The count going from 1 to 2 confirms the new prompt.
            platform.prompts().cancelNextPrompt();
            QVERIFY(wait(Platform::evaluatePolicy(context, policy, QString())));
            QCOMPARE(platform.prompts().promptsBegun(), 2);
        } else if (passes) {
            // No answer is queued here, so success has to come from the context itself, and the
            // count stays at 1.
            QVERIFY(!wait(Platform::evaluatePolicy(context, policy, QString())));
            QCOMPARE(platform.prompts().promptsBegun(), 1);
            platform.prompts().cancelNextPrompt();
            // The earlier pass belongs to that one context and not to the user or the process, so
            // a fresh context brings up prompt number two.
            QVERIFY(wait(Platform::evaluatePolicy(Platform::localAuthentication().createContext(), policy, QString())));
            QCOMPARE(platform.prompts().promptsBegun(), 2);
        }
    }

    void deviceOwnerNeedsAnOwner()
    {
        TestMachine machine;
        // No ConsoleUser fact is set on this machine. The evaluation ends with failed before any
        // prompt begins, so no answer or cancel has to be queued.
        const auto outcome = wait(Platform::evaluatePolicy(Platform::localAuthentication().createContext(),
                                                           Policy::deviceOwnerAuthentication, QString()));
        QVERIFY(outcome);
        QCOMPARE(outcome->code, int(Platform::LocalAuthenticationContext::failed));
        QCOMPARE(machine.platform().prompts().promptsBegun(), 0);
    }

    void heldUpdatesWaitUntilReleased()
    {
        TestMachine machine;
        put(machine, [](Store::State& s) { s.system = {ExtensionRecords::system(u"com.held"_qs)}; });
        auto& store = machine.platform().extensionStore();
        store.holdUpdates();
        auto item = ExtensionRecords::system(u"com.held"_qs);
        item.enabled = true;
        // The update blocks while the store holds it, so it runs on a pool thread; called from
        // here, it would never let the test reach releaseUpdates. The item is captured by value,
        // so the worker has its own copy.
        QFuture<std::optional<Platform::Error>> update =
            QtConcurrent::run([item] { return Platform::extensionApprovalClient().update({item}); });
        // Waiting for the count makes sure the update has really arrived at the hold. Otherwise
        // the unfinished check could pass merely because the thread had not started.
        QTRY_COMPARE(store.waitingUpdates(), 1);
        // A short pause gives an update that slipped past the hold time to finish and be noticed.
        QTest::qWait(20);
        QVERIFY(!update.isFinished());
        store.releaseUpdates();
        QVERIFY(!wait(update));
        std::optional<Platform::Error> error;
        QVERIFY(Platform::extensionApprovalClient().listPendingApprovalExtensions(&error)->isEmpty());
    }

    void restartIsRecordedNeverRun()
    {
        TestMachine machine;
        QVERIFY(!Platform::restart().request(Platform::RestartService::Action::restart));
        QVERIFY(!Platform::restart().request(Platform::RestartService::Action::shutDown));
        machine.platform().restart().failNextRequest();
        QVERIFY(Platform::restart().request(Platform::RestartService::Action::restart));
        // The failed third request leaves no entry, so the list holds just the two accepted
        // actions in the order they were asked for.
        QCOMPARE(Platform::actions().recorded(), (QStringList{u"restart"_qs, u"shut down"_qs}));
    }

    void dovractlRecordsAndLists()
    {
        TestMachine machine;
        QObject context;
        int blocked = 0;
        Platform::systemCenter().addObserver(u"com.orvane.policyd.kernelext.blocked"_qs, &context,
                                             [&](const QString&, const QVariantMap&) { ++blocked; });
        QCOMPARE(machine.dovractl({u"extension"_qs, u"add"_qs, u"kernel"_qs, u"Acme Labs"_qs, u"com.acme.a"_qs,
                                   u"com.acme.b"_qs, u"--app"_qs, MachineLayout::app(u"Acme"_qs), u"--name"_qs, u"Acme"_qs,
                                   u"--upgrade"_qs, u"--restart"_qs}),
                 0);
        // The notification may arrive after dovractl has returned, so the count is polled. One
        // record with two bundle ids gives one notification.
        QTRY_COMPARE(blocked, 1);
        QCOMPARE(machine.dovractl({u"extension"_qs, u"add"_qs, u"system"_qs, u"com.beta.filter"_qs, u"Beta"_qs,
                                   u"Beta Inc"_qs, u"--app"_qs, MachineLayout::app(u"Beta"_qs)}),
                 0);
        // The verb and the policy object work on the same store, so the setting is visible on the
        // next line without a restart of anything.
        QCOMPARE(machine.dovractl({u"extension"_qs, u"policy"_qs, u"updates-need-auth"_qs, u"on"_qs}), 0);
        QVERIFY(Platform::kernelExtensionPolicy().updatesRequireAuthentication());

        const auto kernel = Platform::kernelExtensionPolicy().pendingApprovals()->first();
        QCOMPARE(kernel.applicationPath, std::optional<QString>(MachineLayout::app(u"Acme"_qs)));
        QCOMPARE(kernel.applicationName, std::optional<QString>(u"Acme"_qs));
        QVERIFY(kernel.pendingUpgrade && kernel.restartRequired);

        QString out;
        QCOMPARE(machine.dovractl({u"extension"_qs, u"list"_qs}, &out), 0);
        // Fields are separated by tabs and bundle ids by commas. Skipping empty parts drops the
        // piece after the final line break. The kernel line shows the app as a plain path, the
        // system line as a file URL, and upgrade and restart appear because the add command gave
        // those options.
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"kernel\tAcme Labs\tcom.acme.a,com.acme.b\t%1\tAcme\tpending\tupgrade\trestart"_qs.arg(
                                  MachineLayout::app(u"Acme"_qs)),
                              u"system\tcom.beta.filter\tBeta\tBeta Inc\tfile://%1\tpending"_qs.arg(MachineLayout::app(u"Beta"_qs)),
                              u"policy\tdowngrade off\treboot off\tadmin-approves-updates on\tupdates-need-auth on"_qs}));
        // The owner may read and write, group and others may do nothing. Qt reports the rights of
        // the current user next to those of the owner, so both pairs are expected.
        QCOMPARE(QFile::permissions(machine.platform().extensionStore().file()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

        QCOMPARE(machine.dovractl({u"extension"_qs, u"clear"_qs}), 0);
        QCOMPARE(machine.dovractl({u"extension"_qs, u"list"_qs}, &out), 0);
        // Of the three lines listed before, only the policy line is left, since it is printed even
        // when there are no records.
        QCOMPARE(out.count(u'\n'), 1);
    }

    void dovractlRefusesIncompleteRecords_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList kernel{u"extension"_qs, u"add"_qs, u"kernel"_qs};
        const QStringList system{u"extension"_qs, u"add"_qs, u"system"_qs};
        QTest::newRow("kernel without bundle id") << kernel + QStringList{u"Acme"_qs};
        QTest::newRow("kernel option without value") << kernel + QStringList{u"Acme"_qs, u"com.a"_qs, u"--app"_qs};
        QTest::newRow("relative app path") << kernel + QStringList{u"Acme"_qs, u"com.a"_qs, u"--app"_qs, u"Acme.app"_qs};
        QTest::newRow("control character") << kernel + QStringList{u"Ac\nme"_qs, u"com.a"_qs};
        // This command is complete in itself. It is refused because the test stores the same team
        // and bundle id beforehand.
        QTest::newRow("duplicate kernel") << kernel + QStringList{u"Dup"_qs, u"com.dup"_qs};
        QTest::newRow("system missing developer") << system + QStringList{u"com.s"_qs, u"App"_qs};
        // The same option is accepted for a kernel record in dovractlRecordsAndLists.
        QTest::newRow("system with --upgrade") << system + QStringList{u"com.s"_qs, u"App"_qs, u"Dev"_qs, u"--upgrade"_qs};
        QTest::newRow("policy name") << QStringList{u"extension"_qs, u"policy"_qs, u"sometimes"_qs, u"on"_qs};
        QTest::newRow("policy value") << QStringList{u"extension"_qs, u"policy"_qs, u"reboot"_qs, u"maybe"_qs};
        QTest::newRow("pref set arity") << QStringList{u"pref"_qs, u"set"_qs, u"D"_qs, u"K"_qs};
        QTest::newRow("pref empty key") << QStringList{u"pref"_qs, u"delete"_qs, u"D"_qs, QString()};
    }

    void dovractlRefusesIncompleteRecords()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        put(machine, [](Store::State& s) { s.kernel = {ExtensionRecords::kernel(u"Dup"_qs, {u"com.dup"_qs})}; });
        QString err;
        QCOMPARE(machine.dovractl(args, nullptr, &err), 1);
        QVERIFY(err.startsWith(u"dovractl: "_qs));
        // Trimming removes the closing line break, so a count of zero means the message is a
        // single line.
        QCOMPARE(err.trimmed().count(u'\n'), 0);
        // The seeded record is still the only one, so a refused command stored nothing, the
        // duplicate included.
        QCOMPARE(machine.platform().extensionStore().read()->kernel.size(), 1);
    }

    void dovractlStoredPreferences()
    {
        TestMachine machine;
        const QString domain = u"com.orvane.preference.security"_qs;
        QCOMPARE(machine.dovractl({u"pref"_qs, u"set"_qs, domain, u"MockExtensions"_qs, u"true"_qs}), 0);
        // The text true from the command line comes back as a boolean, not as a string.
        QCOMPARE(Platform::defaults().value(domain, u"MockExtensions"_qs), QVariant(true));
        QVERIFY(!Platform::defaults().isForced(domain, u"MockExtensions"_qs));
        QCOMPARE(machine.dovractl({u"pref"_qs, u"delete"_qs, domain, u"MockExtensions"_qs}), 0);
        // An invalid QVariant stands for no value at all, which differs from a stored false.
        QVERIFY(!Platform::defaults().value(domain, u"MockExtensions"_qs).isValid());
        // The profiles' verbs stay where they were.
        QCOMPARE(machine.dovractl({u"pref"_qs, u"force"_qs, domain, u"MockExtensions"_qs, u"false"_qs}), 0);
        QVERIFY(Platform::defaults().isForced(domain, u"MockExtensions"_qs));
    }
};

// The moc include below this is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestSimulatedExtensions)
#include "tst_SimulatedExtensions.moc"
