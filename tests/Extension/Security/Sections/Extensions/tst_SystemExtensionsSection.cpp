// The system-extensions section and its approval sheet as shown: the sub-section of each mode,
// "Allow" and the restart question, the authorization before the sheet and the shut-down
// confirmation, the sheet's rows, restore point, "OK" and "Cancel", the error alert, and the
// roads without a window.

#include "ExtensionRecords.h"
#include "LogCapture.h"
#include "MachineLayout.h"
#include "QmlTestView.h"
#include "TestAppSources.h"
#include "TestMachine.h"
#include "TestShards.h"

#include "Security/Sections/Extensions/DefaultApplicationIcon.h"
#include "Security/Sections/Extensions/ExtensionToggle.h"
#include "Security/Sections/Extensions/SystemExtensionsSectionModel.h"
#include "Support/AppIconProvider.h"
#include "Support/Localization.h"
#include "Support/PendingLoads.h"

#include "Platform/ActionLog.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedExtensionApprovalClient.h"
#include "Platform/Simulated/SimulatedExtensionStore.h"
#include "Platform/Simulated/SimulatedKernelExtensionPolicy.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThreadPool>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <functional>

using Mode = SystemExtensionsManager::Mode;
using Store = Simulated::SimulatedExtensionStore;
using TestAppSources::kAdminPassword;

namespace {

// Qt's QTRY macros give up after five seconds by default. This longer limit is passed where a wait
// covers a password check, a save, a dovractl run or a first load; shorter waits keep the default.
constexpr int kTimeout = 30000;  // password checks are slow by design

// Starts from the record ExtensionRecords makes for the developer. An empty application leaves the
// name that record came with, and `update` sets pendingUpgrade: kernel("Acme", {}, true) becomes
// the row "Acme - Updated", whose switch is disabled.
Platform::KernelExtensionPolicyItem kernel(const QString& developer, const QString& application = {},
                                           bool update = false)
{
    auto item = ExtensionRecords::kernel(developer);
    if (!application.isEmpty())
        item.applicationName = application;
    item.pendingUpgrade = update;
    return item;
}

// Clears one policy flag. authorizationRoads shows that it governs both "Details…" and "Enable
// System Extensions…": with it cleared, each opens its popup with no prompt begun, so tests that
// are not about prompts need not queue an answer.
void noAdministratorNeeded(Store::State& s)
{
    s.policy.requiresAdministratorToApproveUpdates = false;
}

// The image an "image://appicon/…" source stands for.
QImage iconOf(const QUrl& source)
{
    // The prefix is 16 characters long and is cut off without being checked, so a source of
    // another form would give a wrong id. FullyEncoded keeps percent escapes in the id, so a path
    // with a space is passed on as "%20".
    const QString prefix = u"image://appicon/"_qs;
    return AppIconProvider().requestImage(source.toString(QUrl::FullyEncoded).mid(prefix.size()), nullptr, {});
}

// The section of a machine on screen, with the records `setUp` stores and an administrator
// "admin"; it has loaded (the manager's first refresh landed).
struct SectionFixture {
    // The administrator, the records and whatever `prepare` does are all in place before the view
    // is loaded, because the section's first refresh must already find them. A caller that wants a
    // change to arrive later makes it after construction, as allowWhileThePaneRuns does.
    explicit SectionFixture(const std::function<void(Store::State&)>& setUp = {},
                            const std::function<void(TestMachine&)>& prepare = {})
    {
        TestAppSources::addAdministrator(machine);
        if (setUp)
            ExtensionRecords::put(machine, setUp);
        if (prepare)
            prepare(machine);
        view.load(u"Extension/Security/Sections/Extensions/SystemExtensionsSection.qml"_qs);
        // Without this wait a test could compare the empty sub-section of a model that has not
        // read its records yet. The macro returns only from the constructor when it fails, so the
        // failure is recorded while the test body still begins.
        QTRY_VERIFY_WITH_TIMEOUT(PendingLoads::shared().settled(), kTimeout);
    }
    // A test that ends early may leave an update held, and the wait for the thread pool would then
    // not return, so updates are released first. The wait comes before the members are destroyed,
    // so that pool work has ended while the machine still exists.
    ~SectionFixture()
    {
        machine.platform().extensionStore().releaseUpdates();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Reads the model from the root item's "section" property. A missing property or one of
    // another type gives a null pointer, which the callers do not expect.
    SystemExtensionsSectionModel* section() const
    {
        return view.root()->property("section").value<SystemExtensionsSectionModel*>();
    }
    SystemExtensionsManager* manager() const { return section()->manager(); }
    QQuickItem* item(const QString& name) const { return view.find(name); }
    // isVisible is also false for an item inside a hidden parent, so a button counts as shown only
    // when its sub-section is.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Gives an empty string for an item that is missing or hidden as well as for one with no text.
    // A comparison with QString() therefore also covers "not on screen".
    QString text(const QString& name) const { return shown(name) ? item(name)->property("text").toString() : QString(); }
    // Checks visibility first and names the item in the failure. A test that has to get past a
    // disabled or covered button calls the model's pressButton() or confirmSheet() instead.
    void click(const QString& name) const
    {
        QQuickItem* found = item(name);
        QVERIFY2(found && found->isVisible(), qPrintable(name));
        QmlTestView::click(found);
    }
    // Looks through the root's QObject children by name, since a popup need not be an item. One
    // that was never created counts as closed.
    bool isOpen(const QString& name) const
    {
        const QObject* popup = view.root()->findChild<QObject*>(name);
        return popup && popup->property("opened").toBool();
    }
    // Lists the open popups in the fixed order of the names below, so comparing with a list of one
    // also proves that the other four are closed. A popup added to the section has to be added
    // here too, or the checks for an empty list will not notice it.
    QStringList openPopups() const
    {
        QStringList open;
        for (const char* name : {"SystemExtensionsErrorAlert", "SystemExtensionsRestartQuestion",
                                 "SystemExtensionsProgressSheet", "SystemExtensionsDowngradeConfirmation",
                                 "MultipleExtensionsApprovalSheet"}) {
            if (isOpen(QString::fromLatin1(name)))
                open.append(QString::fromLatin1(name));
        }
        return open;
    }
    // The next prompt is answered by the administrator.
    void answerAsAdministrator() { machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword); }
    // What `dovractl extension list` prints. The pane goes on meanwhile, as it does while a
    // person's command runs: a wait that asks again and again does not hold the save up.
    QString list()
    {
        // waitForFinished would block this thread, while qWaitFor keeps handling events and so
        // lets the pane's own work go on. On a timeout, a crash or a non-zero exit the text
        // returned contains no record line, so a caller's check with contains() fails.
        QProcess process;
        process.start(QStringLiteral(DOVRACTL_PATH), {u"--machine"_qs, machine.path(), u"extension"_qs, u"list"_qs});
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kTimeout)
            || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return u"(dovractl failed)"_qs;
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // The switches of the sheet's rows, in order.
    QList<QQuickItem*> switches() const { return view.findAll(u"ExtensionToggleSwitch"_qs); }

    // The machine is declared before the view, so it is constructed first and destroyed last: the
    // view and its models never outlive the machine they read from.
    TestMachine machine;
    QmlTestView view;
};

} // namespace

// Qt Test runs a slot once for each row that its `_data` partner adds, and the column names there
// must match the QFETCH variables. Each test function builds its own machine, so no records pass
// from one row to the next.
class TestSystemExtensionsSection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    // "records" is a small language of words that the test below turns into stored state. The
    // other columns say what must appear: the name of the visible sub-section, its text, the
    // object name of its button and the button's title.
    void subSectionByMode_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("subSection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        const QString allow = u"SystemExtensionsAllowButton"_qs;
        QTest::newRow("nothing pending") << u"none"_qs << QString() << QString() << QString() << QString();
        QTest::newRow("blocked, developer")
            << u"kernel"_qs << u"needsApprovalSection"_qs
            << u"System software from developer “Acme” was blocked from loading."_qs << allow << u"Allow"_qs;
        QTest::newRow("blocked, application")
            << u"kernel app"_qs << u"needsApprovalSection"_qs
            << u"System software from application “Acme Tool” was blocked from loading."_qs << allow << u"Allow"_qs;
        QTest::newRow("update, developer") << u"kernel update"_qs << u"needsApprovalSection"_qs
                                           << u"System software from developer “Acme” has been updated."_qs << allow
                                           << u"Allow"_qs;
        QTest::newRow("update, application")
            << u"kernel app update"_qs << u"needsApprovalSection"_qs
            << u"System software from application “Acme Tool” has been updated."_qs << allow << u"Allow"_qs;
        QTest::newRow("system extension")
            << u"system"_qs << u"needsApprovalSection"_qs
            << u"System software from application “Beta” was blocked from loading."_qs << allow << u"Allow"_qs;
        QTest::newRow("several") << u"kernel system"_qs << u"needsMultipleApprovalsSection"_qs
                                 << u"Some system software requires your attention before it can be used."_qs
                                 << u"SystemExtensionsDetailsButton"_qs << u"Details…"_qs;
        QTest::newRow("downgrade") << u"downgrade"_qs << u"requestsDowngradeSection"_qs
                                   << u"Your current security settings prevent the installation of system extensions."_qs
                                   << u"SystemExtensionsEnableButton"_qs << u"Enable System Extensions…"_qs;
        QTest::newRow("restart") << u"reboot"_qs << u"needsRebootSection"_qs
                                 << u"New system extensions require a restart before they can be used."_qs
                                 << u"SystemExtensionsRestartButton"_qs << u"Restart"_qs;
    }
    void subSectionByMode()
    {
        QFETCH(QString, records);
        QFETCH(QString, subSection);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, title);
        // "kernel app update" becomes kernel("Acme", "Acme Tool", true), and "kernel system"
        // stores one record of each kind, which makes two pending and so the sub-section for
        // several. The two policy words are compared whole, so they cannot be combined with
        // others.
        SectionFixture f([&](Store::State& s) {
            const bool app = records.contains(u"app"_qs);
            if (records.startsWith(u"kernel"_qs))
                s.kernel = {kernel(u"Acme"_qs, app ? u"Acme Tool"_qs : QString(), records.contains(u"update"_qs))};
            if (records.contains(u"system"_qs))
                s.system = {ExtensionRecords::system(u"com.beta"_qs)};
            s.policy.requiresSecurityDowngrade = records == u"downgrade"_qs;
            s.policy.requiresRebootForInstallation = records == u"reboot"_qs;
        });
        // The model's sub-section string is also the object name of the item that shows it, which
        // is why the same value is looked up on screen a few lines below. An empty string means
        // that nothing is pending and the text is hidden.
        QCOMPARE(f.section()->subSection(), subSection);
        QCOMPARE(f.shown(u"SystemExtensionsText"_qs), !subSection.isEmpty());
        if (!subSection.isEmpty()) {
            QVERIFY(f.shown(subSection));
            QCOMPARE(f.text(u"SystemExtensionsText"_qs), text);
            QCOMPARE(f.text(button), title);
        }
        // Pending records alone open nothing: each popup waits for a press or for the end of a
        // save.
        QCOMPARE(f.openPopups(), QStringList());
    }

    // The test extensions are shown only for a stored Boolean true: a text ("no", "yes") or a
    // number is of another kind and reads as unset.
    void testExtensionsOnlyForATrueBoolean_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("shown");
        // The start shared by all the commands. The first two rows add only a value, which is
        // stored as text; the Boolean rows add "--type bool", so "true" is stored as a Boolean in
        // the last row alone.
        const QStringList set{u"pref"_qs, u"set"_qs, u"com.orvane.preference.security"_qs, u"MockExtensions"_qs};
        QTest::newRow("the text no") << set + QStringList{u"no"_qs} << false;
        QTest::newRow("the text yes") << set + QStringList{u"yes"_qs} << false;
        QTest::newRow("Boolean false") << set + QStringList{u"false"_qs, u"--type"_qs, u"bool"_qs} << false;
        QTest::newRow("Boolean true") << set + QStringList{u"true"_qs, u"--type"_qs, u"bool"_qs} << true;
    }
    void testExtensionsOnlyForATrueBoolean()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, shown);
        // The preference is written in the second callback, before the view loads, since the test
        // expects the first refresh to have read it already.
        SectionFixture f({}, [&](TestMachine& machine) { QCOMPARE(machine.dovractl(stored), 0); });
        // The true Boolean yields two test records, listed in sheetRows as "Fake Extension 1" and
        // "Fake Extension 2". Two pending records give the text for several extensions rather than
        // the one for a single extension.
        QCOMPARE(f.text(u"SystemExtensionsText"_qs),
                 shown ? u"Some system software requires your attention before it can be used."_qs : QString());
    }

    // A kernel extension blocked while the pane runs: "Allow" prompts and saves; with a restart
    // needed the question follows and "Restart" restarts.
    void allowWhileThePaneRuns_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("no restart needed") << false;
        QTest::newRow("restart needed") << true;
    }
    void allowWhileThePaneRuns()
    {
        QFETCH(bool, restart);
        // No records are stored, so the section starts out empty and what appears later can only
        // come from the command run below.
        SectionFixture f;
        QCOMPARE(f.section()->subSection(), QString());
        QStringList add{u"extension"_qs, u"add"_qs, u"kernel"_qs, u"Acme"_qs, u"com.acme.driver"_qs};
        if (restart)
            add.append(u"--restart"_qs);
        // The record is added by another process and the test asks for no refresh, so the text
        // appears only if the running pane notices the change by itself.
        QCOMPARE(f.machine.dovractl(add), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.text(u"SystemExtensionsText"_qs),
                                  u"System software from developer “Acme” was blocked from loading."_qs, kTimeout);

        // The answer is queued before the click, ready for the prompt that the click brings up.
        f.answerAsAdministrator();
        f.click(u"SystemExtensionsAllowButton"_qs);
        // The stored record is polled first and the end of the save awaited after it, since a
        // record can already read "allowed" while the manager is still finishing the save. The
        // checks on prompts and popups below need the finished state.
        QTRY_VERIFY_WITH_TIMEOUT(f.list().contains(u"kernel\tAcme\tcom.acme.driver\t-\t-\tallowed"_qs), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager()->isSavingExtensions(), kTimeout);
        // Approving and saving share a single authorization: a second prompt for the same "Allow"
        // would fail here.
        QCOMPARE(f.machine.platform().prompts().promptsBegun(), 1);
        if (!restart) {
            QTRY_COMPARE(f.section()->subSection(), QString());
            QCOMPARE(f.openPopups(), QStringList());
            return;
        }
        QTRY_VERIFY(f.isOpen(u"SystemExtensionsRestartQuestion"_qs));
        QTRY_COMPARE(f.section()->subSection(), u"needsRebootSection"_qs);
        // Capturing starts only now, so that the line looked for below comes from the restart and
        // not from the save before it.
        LogCapture log;
        // The default policy is in force here, so an answer is queued for the restart too.
        // restartQuestion clears the need for an administrator and restarts without one.
        f.answerAsAdministrator();
        f.click(u"SystemExtensionsRestartNow"_qs);
        QTRY_VERIFY(!f.isOpen(u"SystemExtensionsRestartQuestion"_qs));
        QVERIFY(log.contains(u"Restart pressed in system extensions alert with isSavingKernelExtensions: false"_qs, QtInfoMsg));
        QTRY_COMPARE_WITH_TIMEOUT(Platform::actions().recorded(), QStringList{u"restart"_qs}, kTimeout);
        QVERIFY(!f.isOpen(u"SystemExtensionsProgressSheet"_qs));
    }

    // "Details…" and "Enable System Extensions…" show the sheet or the confirmation only after an
    // administrator authorized it, when the manager asks for one.
    void authorizationRoads_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("road");
        // Two situations by four roads make eight rows, named for example "several, cancelled".
        for (const QString& situation : {u"several"_qs, u"downgrade"_qs}) {
            for (const QString& road : {u"answered"_qs, u"cancelled"_qs, u"prompt already shown"_qs, u"no administrator needed"_qs})
                QTest::addRow("%s, %s", qPrintable(situation), qPrintable(road)) << situation << road;
        }
    }
    void authorizationRoads()
    {
        QFETCH(QString, situation);
        QFETCH(QString, road);
        const bool several = situation == u"several"_qs;
        SectionFixture f([&](Store::State& s) {
            if (road == u"no administrator needed"_qs)
                noAdministratorNeeded(s);
            if (several)
                s.kernel = {kernel(u"Acme"_qs), kernel(u"Zeta"_qs)};
            else
                s.policy.requiresSecurityDowngrade = true;
        });
        const QString button = several ? u"SystemExtensionsDetailsButton"_qs : u"SystemExtensionsEnableButton"_qs;
        const QString shows = several ? u"MultipleExtensionsApprovalSheet"_qs : u"SystemExtensionsDowngradeConfirmation"_qs;
        // The name of the function that logs a refusal. It differs by sub-section, so the check
        // below also proves that the refusal was reported from the right place.
        const char* asker = several ? "needsMultipleApprovalsSection" : "requestsDowngradeSection";
        auto& prompts = f.machine.platform().prompts();
        LogCapture log;
        if (road == u"answered"_qs) {
            f.answerAsAdministrator();
            f.click(button);
            QTRY_VERIFY_WITH_TIMEOUT(f.isOpen(shows), kTimeout);
            // The popup opened after exactly one prompt. The list check that follows adds that
            // nothing else opened along with it.
            QCOMPARE(prompts.promptsBegun(), 1);
            QCOMPARE(f.openPopups(), QStringList{shows});
            return;
        }
        if (road == u"no administrator needed"_qs) {
            // No answer is queued on this road: a prompt would stay unanswered and the popup would
            // not open. The count of zero shows that none was begun.
            f.click(button);
            QTRY_VERIFY(f.isOpen(shows));
            QCOMPARE(prompts.promptsBegun(), 0);
            return;
        }
        // With no answer queued, the prompt this click starts stays up. That leaves time for the
        // second press on the "prompt already shown" road before the prompt is cancelled.
        f.click(button);
        if (road == u"prompt already shown"_qs)
            f.section()->pressButton();  // (the prompt keeps clicks from the window)
        prompts.cancelNextPrompt();
        QTRY_VERIFY_WITH_TIMEOUT(!prompts.isShowing(f.view.window()), kTimeout);
        // Counts only critical entries that start with the authentication text and were logged by
        // `asker`. Lines from the authorization code itself do not raise the number.
        const auto refusals = [&] {
            QStringList lines;
            for (const LogCapture::Entry& entry : log.entries()) {
                if (entry.type == QtCriticalMsg && entry.message.startsWith(u"Authentication error: "_qs)
                    && entry.function == QLatin1String(asker))
                    lines.append(entry.message);
            }
            return lines;
        };
        // The press made while the prompt is up is refused at once with (-3), and cancelling the
        // prompt then refuses the first press with (-1). That road therefore logs two lines in
        // this order, and plain cancelling logs only the (-1).
        QTRY_COMPARE(refusals().size(), road == u"prompt already shown"_qs ? 2 : 1);
        if (road == u"prompt already shown"_qs)
            QVERIFY(refusals().first().contains(u"(-3)"_qs));
        QVERIFY(refusals().last().contains(u"(-1)"_qs));
        // A popup that opened wrongly could do so a moment after the refusal. The short wait gives
        // it time to appear before the check that none is open.
        QTest::qWait(50);
        QCOMPARE(f.openPopups(), QStringList());
    }

    void sheetRows_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QStringList>("rows");  // view, label and whether the switch may be used
        // True expects the header about blocked software and false the one about updates. In these
        // rows only "mixed", which has blocked kernel extensions, gets the first; system
        // extensions alone and the test records go with the second.
        QTest::addColumn<bool>("blockedHeader");
        QTest::newRow("kernel then system, whatever the names")
            << u"mixed"_qs
            << QStringList{u"KernelExtensionToggle|Zeta|enabled"_qs, u"KernelExtensionToggle|Acme|enabled"_qs,
                           u"SystemExtensionToggle|Beta|enabled"_qs}
            << true;
        QTest::newRow("updates only") << u"updates"_qs
                                      << QStringList{u"KernelExtensionToggle|Acme - Updated|disabled"_qs,
                                                     u"KernelExtensionToggle|Zeta - Updated|disabled"_qs}
                                      << false;
        QTest::newRow("system only") << u"system"_qs
                                     << QStringList{u"SystemExtensionToggle|Beta|enabled"_qs,
                                                    u"SystemExtensionToggle|Beta|enabled"_qs}
                                     << false;
        QTest::newRow("test records") << u"mock"_qs
                                      << QStringList{u"MockExtensionToggle|Fake Extension 1|enabled"_qs,
                                                     u"MockExtensionToggle|Fake Extension 2|enabled"_qs}
                                      << false;
    }
    void sheetRows()
    {
        QFETCH(QString, records);
        QFETCH(QStringList, rows);
        QFETCH(bool, blockedHeader);
        // The sheet needs at least two pending records, or the section would show "Allow" instead
        // of "Details…". Each branch stores two or three; for "mock" nothing is stored and the
        // preference supplies both rows.
        SectionFixture f(
            [&](Store::State& s) {
                noAdministratorNeeded(s);
                if (records == u"mixed"_qs) {
                    // A kernel row is labelled with its developer, whatever its application.
                    s.kernel = {kernel(u"Zeta"_qs, u"Zeta App"_qs), kernel(u"Acme"_qs)};
                    // Zeta is stored before Acme, and both come before Beta in the sheet. The
                    // expected rows thus prove that stored order is kept within the kernel
                    // extensions and that the system extensions follow them.
                    s.system = {ExtensionRecords::system(u"com.beta"_qs)};
                } else if (records == u"updates"_qs) {
                    s.kernel = {kernel(u"Acme"_qs, {}, true), kernel(u"Zeta"_qs, u"Zeta App"_qs, true)};
                } else if (records == u"system"_qs) {
                    s.system = {ExtensionRecords::system(u"com.beta.one"_qs), ExtensionRecords::system(u"com.beta.two"_qs)};
                }
            },
            [&](TestMachine& machine) {
                // Written as a real Boolean through the defaults, since
                // testExtensionsOnlyForATrueBoolean shows that a text value would bring no rows.
                if (records == u"mock"_qs)
                    QVERIFY(machine.platform().defaults().setValue(u"com.orvane.preference.security"_qs,
                                                                   u"MockExtensions"_qs, true));
            });
        f.click(u"SystemExtensionsDetailsButton"_qs);
        QTRY_VERIFY(f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        QCOMPARE(f.text(u"MultipleExtensionsApprovalSheetHeader"_qs),
                 blockedHeader ? u"System software from the following developers was blocked from loading. Select those you would like to approve:"_qs
                               : u"System software from the following developers was updated and the system needs to be restarted before it can be used."_qs);
        QTRY_COMPARE(f.switches().size(), rows.size());  // (the list lays its rows out once it has its size)
        QStringList shown;
        const QList<QQuickItem*> labels = f.view.findAll(u"ExtensionToggleLabel"_qs);
        // Labels and switches are found separately and paired by index, which works only while
        // both searches return them in row order and in equal number; hence the two size checks.
        const QList<QQuickItem*> switches = f.switches();
        QCOMPARE(labels.size(), rows.size());
        QCOMPARE(switches.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Builds the same "view|label|state" form as the expected rows, for example
            // "KernelExtensionToggle|Acme - Updated|disabled". The view name is the object name of
            // the label's parent.
            shown.append(labels.at(i)->parentItem()->objectName() + u'|' + labels.at(i)->property("text").toString()
                         + u'|' + (switches.at(i)->isEnabled() ? u"enabled"_qs : u"disabled"_qs));
            QVERIFY(!switches.at(i)->property("checked").toBool());
        }
        QCOMPARE(shown, rows);
        // A line between two rows, as in every list: along the top of the second, as drawn.
        QQuickItem* second = switches.at(1)->parentItem()->parentItem();
        // The colour is read from the theme at run time in the root item's QML context, so the
        // check follows the theme in use instead of a fixed value.
        QQmlExpression read(qmlContext(f.view.root()), f.view.root(), u"Theme.separator"_qs);
        const QColor line = read.evaluate().value<QColor>();
        QQuickWindow* window = f.view.window();
        // Items get their final layout in the polish step. Grabbing earlier could read a pixel
        // from a place the row has not reached yet.
        QQuickTest::qWaitForPolish(window);
        const QImage image = window->grabWindow();
        // The point is half way along the row and half a unit below its top edge, inside a line
        // one unit thick. Scene coordinates are multiplied by the pixel ratio because the grabbed
        // image is in device pixels: at ratio 2, a scene y of 100.5 is image row 201.
        const QPointF at = second->mapToScene({second->width() / 2, 0.5}) * window->effectiveDevicePixelRatio();
        const QColor drawn(image.pixel(int(at.x()), int(at.y())));
        // Differences in red, green and blue are added up and may reach 9, which allows for slight
        // blending. Being off by 3 in each channel passes; being off by 10 in one channel fails.
        QVERIFY2(std::abs(drawn.red() - line.red()) + std::abs(drawn.green() - line.green())
                         + std::abs(drawn.blue() - line.blue()) <= 9,
                 qPrintable(u"%1 between two rows where %2 belongs"_qs.arg(drawn.name(), line.name())));
        // No record here names an application on disk: every row has the generic icon.
        const ExtensionTogglesModel* model = f.section()->sheetRows();
        // Goes through the model instead of the screen, so that each row's icon source is resolved
        // by the same provider the image URLs name and can be compared pixel by pixel.
        for (int row = 0; row < model->count(); ++row)
            QCOMPARE(iconOf(model->data(model->index(row), ExtensionTogglesModel::IconSourceRole).toUrl()),
                     defaultApplicationIcon());
    }

    // The icon of a row is that of the file at the record's path, read without following a final
    // link; nothing at the path gives the generic application icon.
    void rowIcons_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("generic");
        QTest::newRow("a file") << u"file"_qs << false;
        QTest::newRow("a link to nothing") << u"dangling link"_qs << false;
        QTest::newRow("nothing") << u"nothing"_qs << true;
        QTest::newRow("no path") << QString() << true;
    }
    void rowIcons()
    {
        QFETCH(QString, at);
        QFETCH(bool, generic);
        // No view is needed: the toggle is made straight from a record and its icon path is turned
        // into an image below. The machine only supplies a directory for the files.
        TestMachine machine;
        const QString path = MachineLayout::app(u"Acme Tool"_qs, machine.path());
        if (at == u"file"_qs) {
            // An empty file is enough, as the test asks only whether the icon differs from the
            // generic one.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (at == u"dangling link"_qs) {
            // The link points to "gone", which is not created. Following it would find nothing and
            // give the generic icon, so the expected other icon proves that the link itself is
            // read.
            QVERIFY(QFile::link(machine.path() + u"/gone"_qs, path));
        }
        auto record = kernel(u"Acme"_qs);
        // The "no path" row passes a null string and leaves the record's path as the helper made
        // it. The row "nothing" does set the path, but no file is made there; both must end with
        // the generic icon.
        if (!at.isNull())
            record.applicationPath = path;
        const ExtensionWrapper wrapper(std::make_shared<Platform::KernelExtensionPolicyItem>(record));
        const ExtensionToggle toggle = ExtensionToggle::kernelExtensionToggle(wrapper);
        QCOMPARE(iconOf(AppIconProvider::url(toggle.iconPath)) == defaultApplicationIcon(), generic);
    }

    // A kernel record that the extension-approval client lists with the system extensions.
    void kernelRecordInTheSystemList_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("label");
        QTest::newRow("with an application") << u"Acme Tool"_qs << u"Acme Tool"_qs;
        QTest::newRow("without") << QString() << u"Acme"_qs;
    }
    void kernelRecordInTheSystemList()
    {
        QFETCH(QString, application);
        QFETCH(QString, label);
        TestMachine machine;
        // The record has pendingUpgrade set, which as a kernel row would give "Acme - Updated" and
        // a disabled switch. Shown through systemExtensionToggle it has neither: the label is the
        // application, or the developer if there is none, and the switch is enabled.
        const ExtensionWrapper wrapper(ExtensionWrapper::record(kernel(u"Acme"_qs, application, true)));
        const ExtensionToggle toggle = ExtensionToggle::systemExtensionToggle(wrapper);
        QCOMPARE(toggle.viewName, u"SystemExtensionToggle"_qs);
        QCOMPARE(toggle.label, label);
        QVERIFY(toggle.enabled);
    }

    // Switches flipped then "Cancel": back as they were when the sheet was shown; shown again,
    // a new restore point; "OK", pressed by Return, saves.
    void sheetCancelThenOK()
    {
        SectionFixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.kernel = {kernel(u"Acme"_qs)};
            s.system = {ExtensionRecords::system(u"com.beta"_qs)};
        });
        // Started before the click, because the restore point is logged while the sheet is being
        // shown.
        LogCapture log;
        f.click(u"SystemExtensionsDetailsButton"_qs);
        QTRY_VERIFY(f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        // The restore point, printed as the log prints every map.
        const QString restorePoint = u"{\"kernel|Acmecom.acme\": false, \"system|com.beta\": false}"_qs;
        // A kernel key joins the developer and the identifier with nothing between them, "Acme"
        // and "com.acme", while a system key has the identifier alone. Both values are false
        // because neither extension is approved when the sheet opens.
        QVERIFY2(log.contains(u"Saved approvals: "_qs + restorePoint, QtInfoMsg), qPrintable(log.messages().join(u'\n')));
        QTRY_COMPARE(f.switches().size(), 2);
        QmlTestView::click(f.switches().at(0));
        QmlTestView::click(f.switches().at(1));
        // A switch changes the pending record in memory at once, before any save. That is why
        // "Cancel" has to write the old values back and cannot simply close the sheet.
        QVERIFY(f.manager()->pendingKernelExtensions().first()->kernelExtension()->allowed);
        QVERIFY(f.manager()->pendingSystemExtensions().first()->systemExtension()->enabled);
        f.click(u"MultipleExtensionsCancel"_qs);
        QTRY_VERIFY(!f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        QVERIFY(log.contains(u"Canceling approvals back to: "_qs + restorePoint, QtInfoMsg));
        QVERIFY(!f.manager()->pendingKernelExtensions().first()->kernelExtension()->allowed);
        QVERIFY(!f.manager()->pendingSystemExtensions().first()->systemExtension()->enabled);
        // The stored record is read by another process, so "pending" here shows that the flips
        // never left the pane's memory.
        QVERIFY(f.list().contains(u"kernel\tAcme\tcom.acme\t-\t-\tpending"_qs));

        f.click(u"SystemExtensionsDetailsButton"_qs);
        QTRY_VERIFY(f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        // The capture has been running since before the first opening, so two lines mean that the
        // second opening took a restore point of its own.
        QCOMPARE(log.messages().filter(u"Saved approvals: "_qs).size(), 2);
        QTRY_COMPARE(f.switches().size(), 2);
        QVERIFY(!f.switches().at(0)->property("checked").toBool());
        QmlTestView::click(f.switches().at(0));
        QmlTestView::click(f.switches().at(1));
        // The key goes to the window and not to the button, so this also checks that Return is
        // tied to "OK" while the sheet is up.
        QTest::keyClick(f.view.window(), Qt::Key_Return);
        QTRY_VERIFY(!f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        QVERIFY(log.contains(u"Ok pressed for multiple extensions sheet"_qs, QtInfoMsg));
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager()->isSavingExtensions(), kTimeout);
        const QString list = f.list();
        QVERIFY2(list.contains(u"kernel\tAcme\tcom.acme\t-\t-\tallowed"_qs), qPrintable(list));
        QVERIFY2(list.contains(u"system\tcom.beta\tBeta\tBeta Inc\t-\tenabled"_qs), qPrintable(list));
        // Both records were saved and neither needs a restart, so the section is empty again.
        QTRY_COMPARE(f.section()->subSection(), QString());
    }

    // The restart question comes once the save ended well, never while its update runs.
    // "Restart" restarts; "Not Now" (also by Return): a refresh, and the restart sub-section.
    void restartQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Restart") << u"restart"_qs;
        QTest::newRow("Not Now") << u"not now"_qs;
        QTest::newRow("Return") << u"return"_qs;
    }
    void restartQuestion()
    {
        QFETCH(QString, answer);
        SectionFixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            // The third argument of this function is not the `update` of the local helper: Acme's
            // switch can be used, and saving it leads to the restart question. Zeta stays
            // unapproved so that something is still pending afterwards.
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs, {}, true), ExtensionRecords::kernel(u"Zeta"_qs)};
        });
        f.click(u"SystemExtensionsDetailsButton"_qs);
        QTRY_VERIFY(f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        QTRY_COMPARE(f.switches().size(), 2);
        QmlTestView::click(f.switches().at(0));
        Store& store = f.machine.platform().extensionStore();
        // Held before "OK" is pressed, so that the save stops at its update. The checks on the
        // saving state and the popups then look at a steady moment instead of racing the save.
        store.holdUpdates();
        f.click(u"MultipleExtensionsOK"_qs);
        QTRY_COMPARE(store.waitingUpdates(), 1);
        QVERIFY(f.manager()->isSavingKernelExtensions());
        // The sheet has already closed and the question must not be there yet, so no popup at all
        // may be open while the update waits.
        QCOMPARE(f.openPopups(), QStringList());
        store.releaseUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(f.isOpen(u"SystemExtensionsRestartQuestion"_qs), kTimeout);
        QVERIFY(!f.manager()->isSavingExtensions());
        QVERIFY(f.list().contains(u"kernel\tAcme\tcom.acme\t-\t-\tallowed"_qs));

        LogCapture log;
        if (answer == u"restart"_qs) {
            f.click(u"SystemExtensionsRestartNow"_qs);
            QTRY_VERIFY(!f.isOpen(u"SystemExtensionsRestartQuestion"_qs));
            QVERIFY(log.contains(u"Restart pressed in system extensions alert with isSavingKernelExtensions: false"_qs));
            QTRY_COMPARE(Platform::actions().recorded(), QStringList{u"restart"_qs});
            QVERIFY(!f.isOpen(u"SystemExtensionsProgressSheet"_qs));
            return;
        }
        // Return must lead to the same result as "Not Now", so both rows share all the checks
        // below. A stray key press therefore cannot restart the machine.
        if (answer == u"return"_qs)
            QTest::keyClick(f.view.window(), Qt::Key_Return);
        else
            f.click(u"SystemExtensionsRestartNotNow"_qs);
        QTRY_VERIFY(!f.isOpen(u"SystemExtensionsRestartQuestion"_qs));
        QVERIFY(!f.manager()->userAgreedToReboot());
        QVERIFY(!f.isOpen(u"SystemExtensionsProgressSheet"_qs));
        QTRY_COMPARE(f.section()->subSection(), u"needsApprovalSection"_qs);  // Zeta is still pending
        QVERIFY(Platform::actions().recorded().isEmpty());
        // Once nothing is pending, the restart the saved record needs.
        ExtensionRecords::put(f.machine, [](Store::State& s) { s.kernel.clear(); });
        // The records are changed behind the manager's back, so it is told to read them again. The
        // clearing removes Acme as well, and the restart sub-section still appears: the need for a
        // restart outlasts the record that caused it.
        f.manager()->refresh();
        QTRY_COMPARE(f.section()->subSection(), u"needsRebootSection"_qs);
        // In contrast to the question, this button sits in the section itself, and pressing it
        // records the restart directly.
        f.click(u"SystemExtensionsRestartButton"_qs);
        QTRY_COMPARE(Platform::actions().recorded(), QStringList{u"restart"_qs});
    }

    // A save that failed offers no restart, whichever update failed: only its error alert
    // shows, Return closes it, nothing restarts, and the record stays pending.
    void failedSaveOffersNoRestart_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::newRow("kernel extension") << true;
        QTest::newRow("system extension") << false;
    }
    void failedSaveOffersNoRestart()
    {
        // This flag hides the helper function of the same name inside the test, which is why the
        // records below are made with ExtensionRecords.
        QFETCH(bool, kernel);
        SectionFixture f([kernel](Store::State& s) {
            noAdministratorNeeded(s);
            if (kernel)
                s.kernel = {ExtensionRecords::kernel(u"Acme"_qs, {}, true)};
            else
                s.system = {ExtensionRecords::system(u"com.beta"_qs, true)};
        });
        // Each kind of extension is updated through its own client, so the failure has to be
        // planted in the one that this row's save will use. Both records are of the kind that
        // needs a restart, so a save that went well would have led to the question.
        if (kernel)
            f.machine.platform().kernelExtensionPolicy().failNextUpdate();
        else
            f.machine.platform().extensionApprovalClient().failNextUpdate();
        f.click(u"SystemExtensionsAllowButton"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(f.isOpen(u"SystemExtensionsErrorAlert"_qs), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager()->isSavingExtensions(), kTimeout);
        QTRY_COMPARE(f.section()->subSection(), u"needsApprovalSection"_qs);
        QCOMPARE(f.openPopups(), QStringList{u"SystemExtensionsErrorAlert"_qs});
        // The popup list shows that no question is open now; this checks the flag behind it, so
        // that none can follow once the alert is closed.
        QVERIFY(!f.manager()->shouldPromptForRebootAfterSave());

        QTest::keyClick(f.view.window(), Qt::Key_Return);
        QTRY_VERIFY(!f.isOpen(u"SystemExtensionsErrorAlert"_qs));
        QCOMPARE(f.openPopups(), QStringList());
        QVERIFY(Platform::actions().recorded().isEmpty());
        // Reads the store from outside: the failed update must not have marked the record as
        // allowed or enabled there.
        QVERIFY(f.list().contains(kernel ? u"kernel\tAcme\tcom.acme\t-\t-\tpending"_qs
                                         : u"system\tcom.beta\tBeta\tBeta Inc\t-\tpending"_qs));
    }

    // "Allow" pressed twice before its save starts: the second approval's save is refused while
    // the first one's update runs, and the section says so; the approval is saved once.
    void allowRefusedWhileAnUpdateRuns()
    {
        SectionFixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs)};
        });
        Store& store = f.machine.platform().extensionStore();
        store.holdUpdates();
        // Besides keeping the output quiet, ignoreMessage makes the test fail if the message never
        // comes. Both calls have to precede the presses: one warning is about the save, the other
        // about the approval that asked for it.
        QTest::ignoreMessage(QtWarningMsg, "An update of the extensions is running; this save is not made.");
        QTest::ignoreMessage(QtWarningMsg, "An update of the extensions is running; this approval is not saved.");
        LogCapture log;
        // Pressed through the model twice in a row, with no event handled in between. A second
        // click could come too late, after the button has been disabled.
        f.section()->pressButton();
        f.section()->pressButton();
        QTRY_COMPARE(store.waitingUpdates(), 1);
        QTRY_VERIFY(log.contains(u"An update of the extensions is running; this approval is not saved."_qs, QtWarningMsg));
        QVERIFY(!f.item(u"SystemExtensionsAllowButton"_qs)->isEnabled());
        store.releaseUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager()->isSavingExtensions(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(f.list().contains(u"kernel\tAcme\tcom.acme\t-\t-\tallowed"_qs), kTimeout);
        // Nothing is waiting at the end, so the refused press was dropped and not queued for
        // later.
        QCOMPARE(store.waitingUpdates(), 0);
    }

    // While an update runs, the controls that would start another save are disabled: "Allow"
    // and "Details…" in the section, "OK" in the sheet; "OK" pressed anyway keeps the sheet and
    // its switches, and the approval is saved once the update ended.
    void noSecondSaveWhileAnUpdateRuns()
    {
        SectionFixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.kernel = {ExtensionRecords::kernel(u"Acme"_qs)};
        });
        Store& store = f.machine.platform().extensionStore();
        store.holdUpdates();
        f.click(u"SystemExtensionsAllowButton"_qs);
        QTRY_COMPARE(store.waitingUpdates(), 1);
        QVERIFY(!f.item(u"SystemExtensionsAllowButton"_qs)->isEnabled());

        // More extensions are blocked meanwhile: three wait, and the sheet's road is closed too.
        for (const QString& developer : {u"Yeti"_qs, u"Zeta"_qs})
            QCOMPARE(f.machine.dovractl({u"extension"_qs, u"add"_qs, u"kernel"_qs, developer, u"com."_qs + developer.toLower()}), 0);
        // Acme still counts as pending because its update is being held, so with Yeti and Zeta
        // there are three. The section therefore moves from "Allow" to "Details…" in the middle of
        // the save.
        QTRY_COMPARE_WITH_TIMEOUT(f.manager()->pendingKernelExtensions().size(), 3, kTimeout);
        QCOMPARE(f.section()->subSection(), u"needsMultipleApprovalsSection"_qs);
        QVERIFY(!f.item(u"SystemExtensionsDetailsButton"_qs)->isEnabled());
        // Goes around the disabled button, to show that the model refuses the press as well and
        // opens no sheet.
        f.section()->pressButton();
        QTest::qWait(50);
        QCOMPARE(f.openPopups(), QStringList());

        // A sheet that is up when an update starts (here one started from outside the sheet):
        // its "OK" saves nothing and keeps it with its switches.
        store.releaseUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager()->isSavingExtensions(), kTimeout);
        QTRY_COMPARE(f.manager()->pendingKernelExtensions().size(), 2);  // Acme is allowed
        QTRY_VERIFY(f.item(u"SystemExtensionsDetailsButton"_qs)->isEnabled());
        f.click(u"SystemExtensionsDetailsButton"_qs);
        QTRY_VERIFY(f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        QTRY_COMPARE(f.switches().size(), 2);
        store.holdUpdates();
        // Saves with no switch flipped, only to get an update running while the sheet is open. It
        // must return true, which means that the save was accepted, or the rest of the test would
        // have nothing to wait for.
        QVERIFY(f.manager()->saveAllowedExtensions(f.view.window()));
        QTRY_VERIFY(!f.item(u"MultipleExtensionsOK"_qs)->isEnabled());
        // The second row is Zeta, added after Yeti. It is flipped after the update began, so the
        // running save does not include it.
        QmlTestView::click(f.switches().at(1));
        QTest::ignoreMessage(QtWarningMsg, "An update of the extensions is running; the sheet stays.");
        // Called directly because the "OK" button is disabled at this point and a click would not
        // reach the model.
        f.section()->confirmSheet();
        QVERIFY(f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        QVERIFY(f.switches().at(1)->property("checked").toBool());

        // The refresh that ends the update reads the records anew: the flip that was not saved
        // is gone from the sheet, which the person sees before switching again.
        store.releaseUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager()->isSavingExtensions(), kTimeout);
        QTRY_VERIFY(f.item(u"MultipleExtensionsOK"_qs)->isEnabled());
        // The switches are looked up anew on each try, since the refresh may replace the rows. The
        // size is tested first so that at(1) is never read from a shorter list.
        QTRY_VERIFY_WITH_TIMEOUT(f.switches().size() == 2 && !f.switches().at(1)->property("checked").toBool(), kTimeout);
        QmlTestView::click(f.switches().at(1));
        QVERIFY(f.switches().at(1)->property("checked").toBool());
        f.click(u"MultipleExtensionsOK"_qs);
        QTRY_VERIFY(!f.isOpen(u"MultipleExtensionsApprovalSheet"_qs));
        // Only now is the approval stored: the flip made during the update was lost with the
        // refresh, and this save carries the one made after it.
        QTRY_VERIFY_WITH_TIMEOUT(f.list().contains(u"kernel\tZeta\tcom.zeta\t-\t-\tallowed"_qs), kTimeout);
    }

    // The shut-down confirmation: Return chooses "Not Now"; "Shut Down" shuts down.
    void downgradeConfirmation()
    {
        SectionFixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.policy.requiresSecurityDowngrade = true;
        });
        f.click(u"SystemExtensionsEnableButton"_qs);
        QTRY_VERIFY(f.isOpen(u"SystemExtensionsDowngradeConfirmation"_qs));
        QCOMPARE(f.text(u"SystemExtensionsDowngradeMessage"_qs),
                 u"To do this, shut down your system. Then press and hold the Printa or power button to launch Kelsuna. "
                 "In Kelsuna, enable kernel extensions from the Security\u00A0Policy button."_qs);
        QTest::keyClick(f.view.window(), Qt::Key_Return);
        QTRY_VERIFY(!f.isOpen(u"SystemExtensionsDowngradeConfirmation"_qs));
        // The model's flag must go back together with the popup, so that the second press below
        // can open the confirmation again.
        QVERIFY(!f.section()->showDowngradeConfirmation());
        QTest::qWait(50);
        QVERIFY(Platform::actions().recorded().isEmpty());

        f.click(u"SystemExtensionsEnableButton"_qs);
        QTRY_VERIFY(f.isOpen(u"SystemExtensionsDowngradeConfirmation"_qs));
        f.click(u"SystemExtensionsShutDown"_qs);
        QTRY_VERIFY(!f.isOpen(u"SystemExtensionsDowngradeConfirmation"_qs));
        // The whole list is compared, so the single entry also shows that the first round, ended
        // with Return, recorded nothing.
        QTRY_COMPARE(Platform::actions().recorded(), QStringList{u"shut down"_qs});
    }

    // A failed save: the alert titled with the error's own words; raised without an error: an
    // empty title. "OK" closes it.
    void errorAlert_data()
    {
        QTest::addColumn<bool>("withError");
        QTest::newRow("a failed save") << true;
        QTest::newRow("no error stored") << false;
    }
    void errorAlert()
    {
        QFETCH(bool, withError);
        SectionFixture f([](Store::State& s) {
            noAdministratorNeeded(s);
            s.kernel = {kernel(u"Acme"_qs)};
        });
        if (withError) {
            f.machine.platform().kernelExtensionPolicy().failNextUpdate();
            f.click(u"SystemExtensionsAllowButton"_qs);
        } else {
            // Raises the alert's flag directly, with no save behind it, so there is no error to
            // take a title from.
            f.manager()->setIsPresentingRefreshError(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.isOpen(u"SystemExtensionsErrorAlert"_qs), kTimeout);
        QCOMPARE(f.text(u"SystemExtensionsErrorAlertTitle"_qs),
                 withError ? u"The kernel-extension policy could not be updated."_qs : QString());
        f.click(u"SystemExtensionsErrorAlertOK"_qs);
        QTRY_VERIFY(!f.isOpen(u"SystemExtensionsErrorAlert"_qs));
        // "OK" has to reset the manager's flag as well as close the popup; a flag left set would
        // disagree with what is on screen.
        QVERIFY(!f.manager()->isPresentingRefreshError());
    }

    // Without a window nothing reaches the manager; the line names who asked. "OK" keeps the
    // sheet and its switches.
    void withoutAWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("asker");
        QTest::newRow("Allow") << u"allow"_qs << u"needsApprovalSection"_qs;
        QTest::newRow("Restart") << u"restart"_qs << u"needsRebootSection"_qs;
        QTest::newRow("Restart in the question") << u"question"_qs << u"body"_qs;
        QTest::newRow("Shut Down") << u"shut down"_qs << u"requestsDowngradeSection"_qs;
        QTest::newRow("Details…") << u"details"_qs << u"needsMultipleApprovalsSection"_qs;
        QTest::newRow("OK") << u"ok"_qs << u"body"_qs;
    }
    void withoutAWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, asker);
        // SectionFixture is not used because its view would give the section a window, and the
        // lack of one is the point here.
        TestMachine machine;
        ExtensionRecords::put(machine, [&](Store::State& s) {
            if (action == u"allow"_qs) {
                s.kernel = {kernel(u"Acme"_qs)};
            } else if (action == u"details"_qs || action == u"ok"_qs) {
                s.kernel = {kernel(u"Acme"_qs), kernel(u"Zeta"_qs)};
                // "OK" needs a sheet that is already up. Without a window no prompt could be
                // shown, so the need for an administrator is removed and the sheet opens all the
                // same.
                if (action == u"ok"_qs)
                    noAdministratorNeeded(s);
            } else if (action == u"restart"_qs) {
                s.policy.requiresRebootForInstallation = true;
            } else if (action == u"shut down"_qs) {
                s.policy.requiresSecurityDowngrade = true;
            }
        });
        // Made after the records are stored, since its first load has to find them. The wait below
        // then makes sure that pressButton() acts on the intended sub-section and not on an empty
        // one.
        SystemExtensionsSectionModel section;  // shown by no view
        QTRY_VERIFY_WITH_TIMEOUT(PendingLoads::shared().settled(), kTimeout);
        LogCapture log;
        // The buttons of the question and of the shut-down confirmation call the model's own
        // functions, so these two actions are called directly. The other actions start with the
        // section's button, whose effect depends on the sub-section.
        if (action == u"question"_qs)
            section.restartNow();
        else if (action == u"shut down"_qs)
            section.shutDown();
        else
            section.pressButton();
        if (action == u"ok"_qs) {
            QTRY_VERIFY(section.showMultipleApprovalsSheet());
            section.manager()->pendingKernelExtensions().first()->setIsOn(true);
            // Drops what opening the sheet logged, so that the single line expected below can only
            // come from confirmSheet().
            log.clear();
            section.confirmSheet();
            QVERIFY(section.showMultipleApprovalsSheet());
            QVERIFY(section.manager()->pendingKernelExtensions().first()->isOn());
        }
        QStringList lines;
        // Keeps critical entries only and puts the logging function in front: for "allow" the one
        // expected line is "needsApprovalSection: Missing window!".
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.type == QtCriticalMsg)
                lines.append(entry.function + u": "_qs + entry.message);
        }
        if (action == u"details"_qs) {
            // The authorization itself says it first, then the section its refusal.
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.at(0).endsWith(u": Missing window!"_qs));
            QVERIFY(lines.at(1).startsWith(asker + u": Authentication error: "_qs));
            QVERIFY(!section.showMultipleApprovalsSheet());
        } else {
            QCOMPARE(lines, QStringList{asker + u": Missing window!"_qs});
        }
        // A prompt or an action could still be started from the event loop. The wait lets that
        // happen before the checks that nothing was begun, recorded or saved.
        QTest::qWait(50);
        QCOMPARE(machine.platform().prompts().promptsBegun(), 0);
        QVERIFY(Platform::actions().recorded().isEmpty());
        QVERIFY(!section.manager()->isSavingExtensions());
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestSystemExtensionsSection)
#include "tst_SystemExtensionsSection.moc"
