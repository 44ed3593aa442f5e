// The system-extensions manager's lists and mode: refreshes from the platform, the test records,
// the feature flag that keeps the system list, and the state line of a save.

#include "ExtensionRecords.h"
#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Security/Sections/Extensions/SystemExtensionsManager.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/SharedLog.h"
#include "Platform/Simulated/SimulatedExtensionStore.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

using Mode = SystemExtensionsManager::Mode;
using Store = Simulated::SimulatedExtensionStore;
using ExtensionRecords::put;

namespace {

// Serves both as a filter that counts mode lines and, with a mode's name added, as the whole
// expected line.
const QString kModeLine = u"New pending extensions mode: "_qs;

// A kernel record that is an update of an extension already there. Such records are pending but do
// not count as blocked.
Platform::KernelExtensionPolicyItem upgraded(const QString& developer)
{
    auto item = ExtensionRecords::kernel(developer);
    item.pendingUpgrade = true;
    return item;
}

// Waits until the manager has published the refresh under way.
bool refreshed(SystemExtensionsManager& manager)
{
    // The spy sees just the signals sent after it is made. Call this straight after the
    // constructor or refresh(), before the event loop runs again; otherwise the signal may already
    // have passed and the wait ends with false after ten seconds.
    QSignalSpy spy(&manager, &SystemExtensionsManager::refreshed);
    return spy.wait(10000);
}

// Off writes an invalid QVariant, not false. A manager makes its test records when it is
// constructed, so call this before that if the records are wanted.
void setMockExtensions(bool on)
{
    Platform::defaults().setValue(u"com.orvane.preference.security"_qs, u"MockExtensions"_qs, on ? QVariant(true) : QVariant());
}

} // namespace

// Each test makes its own machine, puts records and policy into its store and then constructs a
// manager. The constructor starts the first refresh by itself, so whatever is in the store by then
// is what that refresh reports. Later changes made with put() show after another refresh, which
// the tests ask for and wait for.
class TestSystemExtensionsManager : public QObject {
    Q_OBJECT

private slots:
    // Many checks read debug lines, which a disabled category would drop before LogCapture could
    // see them. The category accessor returns a const reference, hence the cast. Qt Test runs this
    // once, ahead of the other tests.
    void initTestCase() { const_cast<QLoggingCategory&>(lcSharedLog()).setEnabled(QtDebugMsg, true); }

    // The rows fix the order of precedence: pending records come before policy, and a downgrade
    // comes before a reboot. The count adds both kinds, so one kernel and one system record need
    // multiple approvals just as two kernel records do.
    void modeFollowsRecordsAndPolicy_data()
    {
        QTest::addColumn<int>("kernel");
        QTest::addColumn<int>("system");
        QTest::addColumn<bool>("downgrade");
        QTest::addColumn<bool>("reboot");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("nothing") << 0 << 0 << false << false << Mode::empty << QString();
        // Both policy flags are set, yet the single record decides the mode and neither flag is
        // logged.
        QTest::newRow("one kernel") << 1 << 0 << true << true << Mode::needsApproval << QString();
        QTest::newRow("one system") << 0 << 1 << false << false << Mode::needsApproval << QString();
        QTest::newRow("kernel and system") << 1 << 1 << false << false << Mode::needsMultipleApprovals << QString();
        QTest::newRow("two kernel") << 2 << 0 << false << true << Mode::needsMultipleApprovals << QString();
        QTest::newRow("downgrade before reboot") << 0 << 0 << true << true << Mode::requestsDowngrade << u"requiresSecurityDowngrade"_qs;
        QTest::newRow("reboot") << 0 << 0 << false << true << Mode::needsReboot << u"requiresRebootForInstallation"_qs;
    }

    void modeFollowsRecordsAndPolicy()
    {
        QFETCH(int, kernel);
        QFETCH(int, system);
        QFETCH(bool, downgrade);
        QFETCH(bool, reboot);
        QFETCH(Mode, mode);
        QFETCH(QString, debugLine);
        TestMachine machine;
        put(machine, [&](Store::State& s) {
            for (int i = 0; i < kernel; ++i)
                s.kernel.append(ExtensionRecords::kernel(u"Dev%1"_qs.arg(i)));
            for (int i = 0; i < system; ++i)
                s.system.append(ExtensionRecords::system(u"com.system.%1"_qs.arg(i)));
            s.policy.requiresSecurityDowngrade = downgrade;
            s.policy.requiresRebootForInstallation = reboot;
        });
        // The capture has to exist before the manager, because the refresh started by the
        // constructor writes the lines checked below.
        LogCapture log;
        SystemExtensionsManager manager;
        QVERIFY(refreshed(manager));
        QCOMPARE(manager.mode(), mode);
        QCOMPARE(manager.pendingKernelExtensions().size(), kernel);
        QCOMPARE(manager.pendingSystemExtensions().size(), system);
        const QStringList lines = log.messages();
        // Comparing with a list of one line also proves that the refresh logged its mode once.
        QCOMPARE(lines.filter(kModeLine), QStringList{kModeLine + SystemExtensionsManager::name(mode)});
        QVERIFY(lines.contains(u"pendingApprovals count %1"_qs.arg(kernel)));
        // The separator is an em dash followed by a no-break space; an ordinary space there would
        // not match.
        QVERIFY(lines.contains(u"listPendingApprovalExtensions count: %1 \u2014\u00A0error: none"_qs.arg(system)));
        // An empty debugLine makes both right-hand sides false, so rows that are not decided by
        // policy must log neither line.
        QCOMPARE(lines.contains(u"requiresSecurityDowngrade"_qs), debugLine == u"requiresSecurityDowngrade"_qs);
        QCOMPARE(lines.contains(u"requiresRebootForInstallation"_qs), debugLine == u"requiresRebootForInstallation"_qs);
        QVERIFY(!lines.contains(u"requiresAdministratorToApproveUpdates == NO"_qs));
        QVERIFY(manager.requiresAdminAuth());
    }

    // A blocked kernel extension announced by the policy daemon reaches a running manager.
    void blockedKernelExtensionRefreshes()
    {
        TestMachine machine;
        SystemExtensionsManager manager;
        QVERIFY(refreshed(manager));
        LogCapture log;
        // The test does not call refresh() after this. The manager has to hear of the new record
        // and refresh by itself while QTRY_COMPARE runs the event loop.
        QCOMPARE(machine.dovractl({u"extension"_qs, u"add"_qs, u"kernel"_qs, u"Acme"_qs, u"com.acme.driver"_qs}), 0);
        QTRY_COMPARE(manager.mode(), Mode::needsApproval);
        QCOMPARE(manager.pendingKernelExtensions().first()->description(), u"Acme/com.acme.driver"_qs);
        QVERIFY(manager.hasBlockedKernelExtensions());
        // The capture began after the first refresh, so this one line belongs to the refresh set
        // off by the announcement.
        QCOMPARE(log.messages().filter(kModeLine).size(), 1);
    }

    void hasBlockedKernelExtensions()
    {
        TestMachine machine;
        put(machine, [](Store::State& s) { s.kernel = {upgraded(u"A"_qs), upgraded(u"B"_qs)}; });
        SystemExtensionsManager manager;
        QVERIFY(refreshed(manager));
        QVERIFY(!manager.hasBlockedKernelExtensions());  // only updates
        // One record that is not an update is enough: two updates and "C" give true, where the two
        // updates alone gave false.
        put(machine, [](Store::State& s) { s.kernel.append(ExtensionRecords::kernel(u"C"_qs)); });
        // Made after the first refresh, so the count of 1 covers just the refresh that brings in
        // "C".
        QSignalSpy changed(&manager, &SystemExtensionsManager::pendingKernelExtensionsChanged);
        manager.refresh();
        QVERIFY(refreshed(manager));
        QVERIFY(manager.hasBlockedKernelExtensions());
        QCOMPARE(changed.count(), 1);
        // An empty list has no blocked extension, so the answer goes back to false.
        put(machine, [](Store::State& s) { s.kernel.clear(); });
        manager.refresh();
        QVERIFY(refreshed(manager));
        QVERIFY(!manager.hasBlockedKernelExtensions());
    }

    // Refreshes asked for while one runs make one more after it; each published refresh logs one
    // mode line.
    void refreshesFollowOneAnother()
    {
        TestMachine machine;
        SystemExtensionsManager manager;
        QVERIFY(refreshed(manager));
        LogCapture log;
        QSignalSpy spy(&manager, &SystemExtensionsManager::refreshed);
        bool asked = false;
        connect(&manager, &SystemExtensionsManager::refreshed, &manager, [&] {
            // The handler runs for the second refresh as well. Without this guard it would ask for
            // another one each time and the refreshes would not end.
            if (std::exchange(asked, true))
                return;
            put(machine, [](Store::State& s) { s.kernel = {ExtensionRecords::kernel(u"Late"_qs)}; });
            // Both calls come while the first refresh is being published and are merged into one
            // further refresh, which brings the total to 2.
            manager.refresh();
            manager.refresh();
        });
        manager.refresh();
        manager.refresh();  // before the first read: the same refresh
        QTRY_COMPARE(spy.count(), 2);
        // Leaves time for an unwanted third refresh to show itself before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 2);
        // The first refresh read an empty store, since "Late" is put there by the handler it
        // triggers. The second finds that one record and needs approval.
        QCOMPARE(log.messages().filter(kModeLine), (QStringList{kModeLine + u"empty"_qs, kModeLine + u"needsApproval"_qs}));
    }

    void testRecordsReplaceThePlatform()
    {
        TestMachine machine;
        put(machine, [](Store::State& s) { s.kernel = {ExtensionRecords::kernel(u"Real"_qs)}; });
        setMockExtensions(true);
        LogCapture log;
        SystemExtensionsManager manager;
        // The test records are there as soon as the constructor returns, before any refresh has
        // been published.
        QCOMPARE(manager.pendingMockExtensions().size(), 2);
        QCOMPARE(manager.pendingMockExtensions().at(0)->id(), u"Fake Extension 1"_qs);
        QCOMPARE(manager.pendingMockExtensions().at(1)->description(), u"[MOCK] Fake Extension 2"_qs);
        QVERIFY(!manager.pendingMockExtensions().at(0)->isOn());
        QVERIFY(refreshed(manager));
        // The mode comes from the two test records. The real kernel record in the store is not
        // listed at all.
        QCOMPARE(manager.mode(), Mode::needsMultipleApprovals);
        QVERIFY(manager.pendingKernelExtensions().isEmpty());
        manager.refresh();
        QVERIFY(refreshed(manager));
        QCOMPARE(log.messages().filter(u"Mock extensions requested"_qs).size(), 2);
        QCOMPARE(log.messages().filter(kModeLine).size(), 2);

        // Switched on after start: the same report, without test records.
        setMockExtensions(false);
        // This manager is constructed with the setting off, so it has no test records and reports
        // the real one: one record, needsApproval.
        SystemExtensionsManager later;
        QVERIFY(refreshed(later));
        QCOMPARE(later.mode(), Mode::needsApproval);
        setMockExtensions(true);
        later.refresh();
        QVERIFY(refreshed(later));
        // The setting is read again at each refresh, but the test records are made at
        // construction. The mode therefore speaks of multiple approvals while the mock list is
        // empty and the kernel list still holds its one record.
        QCOMPARE(later.mode(), Mode::needsMultipleApprovals);
        QVERIFY(later.pendingMockExtensions().isEmpty());
        QCOMPARE(later.pendingKernelExtensions().size(), 1);  // kept as it was
    }

    // With the extensible-enablement flag on, the client is not asked and its list stays.
    void extensibleEnablementKeepsTheSystemList()
    {
        TestMachine machine;
        put(machine, [](Store::State& s) { s.system = {ExtensionRecords::system(u"com.kept"_qs)}; });
        SystemExtensionsManager manager;
        QVERIFY(refreshed(manager));
        QVERIFY(machine.platform().featureFlags().setEnabled(u"Extolla"_qs, u"extensible_enablement"_qs, true));
        // Chosen so that asking the client would show: an empty system list together with the
        // reboot flag would give needsReboot. The kept record gives needsApproval instead.
        put(machine, [](Store::State& s) {
            s.system.clear();
            s.policy.requiresRebootForInstallation = true;
        });
        LogCapture log;
        manager.refresh();
        QVERIFY(refreshed(manager));
        QCOMPARE(manager.pendingSystemExtensions().size(), 1);
        QCOMPARE(manager.mode(), Mode::needsApproval);
        QVERIFY(log.messages().filter(u"listPendingApprovalExtensions"_qs).isEmpty());

        // With the flag off again the next refresh asks the client, finds no record and falls
        // through to the reboot policy that was set above.
        QVERIFY(machine.platform().featureFlags().setEnabled(u"Extolla"_qs, u"extensible_enablement"_qs, false));
        manager.refresh();
        QVERIFY(refreshed(manager));
        QVERIFY(manager.pendingSystemExtensions().isEmpty());
        QCOMPARE(manager.mode(), Mode::needsReboot);
    }

    void stateLineOfASave()
    {
        TestMachine machine;
        put(machine, [](Store::State& s) {
            // The quote in the second name shows the escaping: it must appear as \" inside the
            // quoted descriptions, in the developer part and in the identifier part.
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs), ExtensionRecords::kernel(u"Quote\"d"_qs)};
            s.system = {ExtensionRecords::system(u"com.beta"_qs)};
        });
        SystemExtensionsManager manager;
        QVERIFY(refreshed(manager));
        // Just the second record is switched on, so it alone appears in the "Allowing" list while
        // both stay in the full list.
        manager.pendingKernelExtensions().at(1)->setIsOn(true);
        LogCapture log;
        manager.logCurrentState();
        // The whole state is one log message with line breaks in it, not five messages, hence a
        // list with a single entry.
        QCOMPARE(log.messages(),
                 QStringList{u"Pending extensions:         2 kernel + 1 system\n"
                             "Kernel extensions: [\"Acme/com.acme\", \"Quote\\\"d/com.quote\\\"d\"]\n"
                             "System extensions: [\"Beta/Beta Inc\"]\n"
                             "Allowing kernel extensions: [\"Quote\\\"d/com.quote\\\"d\"]\n"
                             "Allowing system extensions: []"_qs});
    }

    // What the section and the sheet bind to, from QML.
    void managerInQml()
    {
        TestMachine machine;
        put(machine, [](Store::State& s) {
            // Without an administrator, approval needs no prompt. That is why approve() in the QML
            // can pass null for the window and get its answer during the call.
            s.policy.requiresAdministratorToApproveUpdates = false;
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs)};
        });
        QmlTestView view;
        QQmlComponent component(view.engine());
        // The handler flattens each wrapper to "id|description|isOn|is kernel", which turns the
        // list into plain strings that C++ can compare. The enum comparison also proves that
        // ExtensionWrapper's kinds are known to QML.
        component.setData(R"(
            import QtQuick
            import Sentiva
            Item {
                property alias manager: extensions
                property var rows: []
                property var approved
                property bool approval: extensions.modeName === "needsApproval"
                SystemExtensionsManager {
                    id: extensions
                    onRefreshed: rows = pendingKernelExtensions.map(
                        w => [w.id, w.description, w.isOn, w.kind === ExtensionWrapper.KernelExtension].join("|"))
                }
                function switchOn() { extensions.pendingKernelExtensions[0].isOn = true }
                function approve() { extensions.approvePendingExtension(null, ok => approved = ok) }
            })",
                          QUrl(u"qrc:/test/Extensions.qml"_qs));
        // The component is built from data in memory; if it fails to load, root is null and the
        // next line prints the QML errors.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QTRY_COMPARE(root->property("rows").toStringList(), QStringList{u"Acmecom.acme|Acme/com.acme|false|true"_qs});
        QVERIFY(root->property("approval").toBool());
        QMetaObject::invokeMethod(root.get(), "switchOn");
        auto* manager = root->property("manager").value<SystemExtensionsManager*>();
        // Assigning isOn from QML goes through the same setter as in C++, so the record's own flag
        // must have changed.
        QVERIFY(manager->pendingKernelExtensions().first()->kernelExtension()->allowed);
        QMetaObject::invokeMethod(root.get(), "approve");
        // No waiting here: the callback has already run by the time invokeMethod returns.
        QCOMPARE(root->property("approved"), QVariant(true));
    }
};

QTEST_MAIN(TestSystemExtensionsManager)
#include "tst_SystemExtensionsManager.moc"
