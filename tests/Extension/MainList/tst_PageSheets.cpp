// Every window a page puts up belongs to the page (its sheets and alerts, the save panel, the
// platform's administrator prompt it asked for): opened as a user opens them, then another pane
// revealed and the page revealed back, nothing is open, nothing was stored, and no model still
// asks for one. The host leaving the pane takes away the windows over it (the platform's prompts,
// the save panel) as well.
// A reveal of the same page while its sheet is up shows one sheet, when the reveal asks for it.
// A prompt whose page went while what was typed in it was checked stays answered as its Cancel:
// the check's verdict, coming after, stores nothing and opens nothing.

#include "PaneFixture.h"
#include "ExtensionRecords.h"
#include "MachineCopies.h"
#include "SavePanelWindow.h"
#include "TestShards.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/LocationService.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedAssessmentService.h"
#include "Platform/Simulated/SimulatedAuthorizationDatabase.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedExecutionPolicyService.h"
#include "Platform/Simulated/SimulatedExtensionStore.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedUserAuthentication.h"
#include "Privacy/KonsaServiceDeveloperTools/KonsaServiceDeveloperTools.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Privacy/Location/PrivacyLocationSystemService.h"
#include "Privacy/OtherSettings/PrivacyAnalyticsService.h"
#include "Security/Bridge/AnywhereWarningSheetPresenter.h"
#include "Security/Sections/Advanced/AutoLogOut.h"
#include "Security/Sections/Ostrem/Ostrem.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

const QByteArray kAdminPassword = "correct horse";
// "Anywhere" among the sources apps may come from, where it is offered.
constexpr int kAnywhere = 2;

// The switches under an item, by name.
void collectSwitches(QQuickItem* item, QList<QQuickItem*>& into)
{
    if (item->objectName().endsWith(u"_Toggle"_qs))
        into.append(item);
    for (QQuickItem* child : item->childItems())
        collectSwitches(child, into);
}

// Where the item is drawn from, in the window.
qreal drawnX(const QQuickItem* item)
{
    return item->mapToScene(QPointF(0, 0)).x();
}

// The button under `item` whose title is `text`.
QQuickItem* buttonTitled(QQuickItem* item, const QString& text)
{
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = buttonTitled(child, text))
            return found;
    return nullptr;
}

// Chooses an option of the picker as a person does with the pointer: a click opens its list, a
// click on the option chooses it.
void chooseByClick(const PaneFixture& f, const QString& picker, int option)
{
    QQuickItem* control = f.view.find(picker);
    QVERIFY2(control && control->isVisible(), qPrintable(picker));
    QmlTestView::click(control);
    QObject* popup = control->property("popup").value<QObject*>();
    QTRY_VERIFY(popup->property("opened").toBool());
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* item = nullptr;
    QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, option)) && item);
    QmlTestView::click(item);
}

// Clicks the control once it can be used; the platform's prompt it asks for comes up.
void clickAsking(const PaneFixture& f, const QString& name)
{
    QQuickItem* control = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((control = f.onScreen(name)) && control->isVisible() && control->isEnabled(),
                              qPrintable(name), 30000);
    QmlTestView::click(control);
    QTRY_VERIFY2(PaneFixture::shownDialog(u"passwordPrompt"_qs), qPrintable(name));
}

enum class Sheet { systemServices, bastraApproval, bastraTurnOff, deviceDetails, unpairConfirmation, pairConfirmation, codePrompt, openPanel, analyticsError, advanced, anywhereWarning, reportSavePanel, advancedPrompt, anywherePrompt, ownerPrompt, ownerDurationPrompt, ostremPrompt, ostremQuestion, locationWarning,
                   logOutPrompt, minutesPrompt, screenSaverPrompt, locationPrompt, systemServicePrompt, menuBarPrompt,
                   addAppPrompt, removeAppPrompt, appSwitchPrompt, entrySwitchPrompt, indicatorsPrompt, processorTracePrompt,
                   analyticsPrompt, developerAnalyticsPrompt, openAnywayPrompt, allowSoftwarePrompt, softwareDetailsPrompt,
                   softwareUpdatePrompt, recoveryKeyPrompt };

// The machine as the row's sheet needs it.
void prepare(Simulated::SimulatedPlatform& p, Sheet sheet)
{
    if (sheet == Sheet::bastraTurnOff)
        QVERIFY(p.hardenedMode().setEnabled(true, nullptr));
    p.featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, true);
    if (sheet == Sheet::anywhereWarning || sheet == Sheet::anywherePrompt)
        QVERIFY(p.executionPolicy().setAnywhereSelectable(true, nullptr));
    QString error;
    QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error), qPrintable(error));
    if (sheet == Sheet::ostremPrompt || sheet == Sheet::ostremQuestion || sheet == Sheet::recoveryKeyPrompt)
        p.featureFlags().setEnabled(u"Onvella"_qs, u"ostrem_by_default"_qs, true);
    if (sheet == Sheet::ostremQuestion) {
        QVERIFY2(p.diskEncryption().setEnabled(true, &error)
                     && p.diskEncryption().setMechanisms(Platform::RecoveryMechanism::personal, &error),
                 qPrintable(error));
    }
    if (sheet == Sheet::ownerPrompt || sheet == Sheet::ownerDurationPrompt) {
        QVERIFY(p.deviceFacts().setFact(u"ConsoleUser"_qs, u"admin"_qs));
        QVERIFY2(p.intelligenceReport().setEligible(true, &error) && p.intelligenceReport().setDuration(900, &error),
                 qPrintable(error));
    }
    if (sheet == Sheet::screenSaverPrompt) {  // the user at the computer signs in with a token
        QVERIFY(!p.userAuthentication().setFlag(u"morgan"_qs, Simulated::SimulatedUserAuthentication::Flag::tokenAuthentication,
                                                true));
    }
    if (sheet == Sheet::openAnywayPrompt) {  // an app refused as it opened
        Simulated::SimulatedAssessmentService::Rejection rejected;
        rejected.path = p.machine().path(u"Downloads/Tool.app"_qs);
        QVERIFY(QDir().mkpath(rejected.path));
        rejected.timestamp = p.clock().now();
        QVERIFY2(p.assessment().recordRejection(rejected, &error), qPrintable(error));
    }
    if (sheet == Sheet::allowSoftwarePrompt || sheet == Sheet::softwareDetailsPrompt || sheet == Sheet::softwareUpdatePrompt) {
        // System software blocked from loading: one developer's, or two.
        QVERIFY2(p.extensionStore().change(
                     [sheet](Simulated::SimulatedExtensionStore::State& state, QString*) {
                         state.kernel = {ExtensionRecords::kernel(u"Acme"_qs)};
                         if (sheet == Sheet::softwareDetailsPrompt)
                             state.kernel.append(ExtensionRecords::kernel(u"Zeta"_qs));
                         state.policy.updatesRequireAuthentication = sheet == Sheet::softwareUpdatePrompt;
                         return true;
                     },
                     &error),
                 qPrintable(error));
        if (sheet == Sheet::softwareUpdatePrompt)  // the administrator allows it; the update asks again
            p.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
    }
    if (sheet == Sheet::recoveryKeyPrompt) {  // an encrypted disk with a personal key, the owner asked
        QVERIFY(p.deviceFacts().setFact(u"ConsoleUser"_qs, u"admin"_qs));
        QVERIFY2(p.diskEncryption().setEnabled(true, &error)
                     && p.diskEncryption().setMechanisms(Platform::RecoveryMechanism::personal, &error),
                 qPrintable(error));
    }
    if (sheet == Sheet::minutesPrompt) {  // automatic log-out on, after half an hour
        QVERIFY(p.defaults().setValue(Platform::Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(1800),
                                      Platform::Defaults::Scope{}));
    }
    if (sheet == Sheet::reportSavePanel) {
        // The owner authenticates when the export asks.
        QVERIFY(p.deviceFacts().setFact(u"ConsoleUser"_qs, u"admin"_qs));
        QVERIFY2(p.intelligenceReport().setEligible(true, &error) && p.intelligenceReport().setDuration(900, &error),
                 qPrintable(error));
        p.prompts().answerNextPrompt(QString(), kAdminPassword);
    }
}

// The roads where one click asks for the platform's prompt: on the page shown, or in the sheet
// that a click there opens first (the button that opens it, and an item it shows).
struct AskingClick {
    Sheet sheet;
    QString control;
    QString opener = {};
    QString opened = {};
};
const AskingClick kAskingClicks[] = {
    {Sheet::logOutPrompt, u"AutoLogout_Toggle"_qs, u"AdvancedButton"_qs, u"AdvancedSheetDone"_qs},
    {Sheet::screenSaverPrompt, u"ScreenSaver_Toggle"_qs, u"AdvancedButton"_qs, u"AdvancedSheetDone"_qs},
    {Sheet::locationPrompt, u"Location_Services_Toggle"_qs},
    {Sheet::menuBarPrompt, u"System_Services_LocMenu_Toggle"_qs, u"SystemServicesDetailsButton"_qs, u"SystemServicesList"_qs},
    {Sheet::addAppPrompt, u"addButton"_qs},  // the open panel comes once the administrator has authorized
    {Sheet::entrySwitchPrompt, u"Linewright_Toggle"_qs},
    {Sheet::appSwitchPrompt, u"Zapshot_Toggle"_qs},
    {Sheet::indicatorsPrompt, u"Privacy Indicators_Toggle"_qs},
    {Sheet::processorTracePrompt, u"ProcessorTrace_Toggle"_qs},
    {Sheet::analyticsPrompt, u"Share_Analytics_Toggle"_qs},
    {Sheet::developerAnalyticsPrompt, u"Hexlume_Optin_Toggle"_qs},
    {Sheet::openAnywayPrompt, u"LastDeniedAppAllowButton"_qs},
    {Sheet::allowSoftwarePrompt, u"SystemExtensionsAllowButton"_qs},
    {Sheet::softwareDetailsPrompt, u"SystemExtensionsDetailsButton"_qs},
    {Sheet::recoveryKeyPrompt, u"OstremShowRecoveryKey"_qs},
};

// Opens the sheet as a user opens it, on its page on screen.
void openSheet(PaneFixture& f, Sheet sheet)
{
    const auto asking = std::find_if(std::begin(kAskingClicks), std::end(kAskingClicks),
                                     [sheet](const AskingClick& click) { return click.sheet == sheet; });
    if (asking != std::end(kAskingClicks)) {
        if (!asking->opener.isEmpty())
            QVERIFY(f.open(asking->opener, asking->opened));
        clickAsking(f, asking->control);
        return;
    }
    auto* analytics = f.service<PrivacyAnalyticsService>(u"Privacy_Analytics"_qs);
    const QString paired = u"Dovra 2"_qs;
    const QString pairable = u"Pairable Dovra 1"_qs;
    switch (sheet) {
    case Sheet::systemServices:
        QVERIFY(f.open(u"SystemServicesDetailsButton"_qs, u"SystemServicesList"_qs));
        break;
    case Sheet::bastraApproval:
        QVERIFY(f.open(u"Bastra_Toggle"_qs, u"BastraModeTurnOnButton"_qs));
        break;
    case Sheet::bastraTurnOff:
        QVERIFY(f.open(u"Bastra_Toggle"_qs, u"BastraModeTurnOffCancel"_qs));
        break;
    case Sheet::deviceDetails:
        QVERIFY(f.open(paired + u"_Info"_qs, u"DeviceDetailSerialNumber"_qs));
        break;
    case Sheet::unpairConfirmation:
        QVERIFY(f.open(paired + u"_Info"_qs, u"DeviceDetailSerialNumber"_qs));
        QVERIFY(f.open(u"UnpairButton"_qs, u"UnpairAlertConfirm"_qs));
        break;
    case Sheet::pairConfirmation:
        QVERIFY(f.open(pairable + u"_Pair"_qs, u"PairAlertConfirm"_qs));
        break;
    case Sheet::codePrompt:
        QVERIFY(f.open(pairable + u"_Pair"_qs, u"PairAlertConfirm"_qs));
        QVERIFY(f.open(u"PairAlertConfirm"_qs, u"PinField"_qs));
        break;
    case Sheet::openPanel:
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QVERIFY(f.open(u"addButton"_qs, u"openPanelEntries"_qs));
        break;
    case Sheet::analyticsError:
        // What a failed write of the cloud-account setting leaves.
        QVERIFY(analytics->setProperty("isPresentingNimbraAnalyticsErrorAlert", true));
        QTRY_VERIFY(f.shown(u"NimbraAnalyticsErrorAlertOK"_qs));
        break;
    case Sheet::advanced:
        QVERIFY(f.open(u"AdvancedButton"_qs, u"AdvancedSheetDone"_qs));
        break;
    case Sheet::anywhereWarning:
        // The administrator authorizes the change; the warning comes before it is made.
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTRY_VERIFY(f.view.find(u"AllowedAppSourcesPicker"_qs)->isEnabled());
        chooseByClick(f, u"AllowedAppSourcesPicker"_qs, kAnywhere);
        QTRY_VERIFY(f.shown(u"AnywhereWarningCancelButton"_qs));
        break;
    case Sheet::reportSavePanel:
        QTRY_VERIFY(f.view.find(u"ExportButton"_qs)->isEnabled());
        f.click(u"ExportButton"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(SavePanelWindow::shown(), 60000);  // once the owner's password is checked
        break;
    case Sheet::advancedPrompt:
        QVERIFY(f.open(u"AdvancedButton"_qs, u"AdvancedSheetDone"_qs));
        QTRY_VERIFY(f.view.find(u"PreferenceLock_Toggle"_qs)->isEnabled());
        f.click(u"PreferenceLock_Toggle"_qs);
        QTRY_VERIFY(f.promptShown());
        break;
    case Sheet::ownerPrompt:  // the export asks the owner first
        QTRY_VERIFY(f.view.find(u"ExportButton"_qs)->isEnabled());
        f.click(u"ExportButton"_qs);
        QTRY_VERIFY(PaneFixture::windowsUp() > 0);
        break;
    case Sheet::ownerDurationPrompt:  // a new duration asks the owner first
        QTRY_VERIFY(f.view.find(u"OrvaneIntelligenceReportPicker"_qs)->isEnabled());
        f.click(u"OrvaneIntelligenceReportPicker"_qs);  // its list opens
        QTRY_VERIFY(f.overlaid() > 0);
        QTest::keyClick(f.view.window(), Qt::Key_Down);
        QTest::keyClick(f.view.window(), Qt::Key_Return);
        QTRY_VERIFY(PaneFixture::windowsUp() > 0);
        break;
    case Sheet::locationWarning:  // the administrator authorizes; the warning comes before the change
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTRY_VERIFY(f.view.find(u"Location_Services_Toggle"_qs)->isEnabled());
        f.click(u"Location_Services_Toggle"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"AlertPrimaryButton"_qs), 60000);
        break;
    case Sheet::ostremPrompt:
    case Sheet::ostremQuestion:
        QTRY_VERIFY_WITH_TIMEOUT(f.view.find(u"Ostrem_Toggle"_qs)->isEnabled(), 30000);
        if (sheet == Sheet::ostremQuestion) {
            f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
            QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
        }
        f.click(u"Ostrem_Toggle"_qs);
        if (sheet == Sheet::ostremPrompt)
            QTRY_VERIFY(f.promptShown());
        else
            QTRY_VERIFY_WITH_TIMEOUT(PaneFixture::windowsUp() > 0, 30000);
        break;
    case Sheet::anywherePrompt:
        QTRY_VERIFY(f.view.find(u"AllowedAppSourcesPicker"_qs)->isEnabled());
        chooseByClick(f, u"AllowedAppSourcesPicker"_qs, kAnywhere);
        QTRY_VERIFY(f.promptShown());
        break;
    case Sheet::minutesPrompt: {  // new minutes typed, and the field left by Tab
        QVERIFY(f.open(u"AdvancedButton"_qs, u"AdvancedSheetDone"_qs));
        QQuickItem* minutes = nullptr;
        QTRY_VERIFY((minutes = f.onScreen(u"AutoLogoutMinutes"_qs)) && minutes->isVisible() && minutes->isEnabled());
        f.click(u"AutoLogoutMinutes"_qs);
        QTRY_VERIFY(minutes->hasActiveFocus());
        QTest::keyClick(f.view.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.view.window(), '4');
        QTest::keyClick(f.view.window(), '5');
        QTest::keyClick(f.view.window(), Qt::Key_Tab);
        QTRY_VERIFY(f.promptShown());
        break;
    }
    case Sheet::systemServicePrompt: {
        QVERIFY(f.open(u"SystemServicesDetailsButton"_qs, u"SystemServicesList"_qs));
        QList<QQuickItem*> switches;
        QTRY_VERIFY((switches.clear(), collectSwitches(f.onScreen(u"SystemServicesList"_qs), switches), !switches.isEmpty()));
        QTRY_VERIFY(switches.first()->isEnabled());
        QmlTestView::click(switches.first());
        QTRY_VERIFY(f.promptShown());
        break;
    }
    case Sheet::removeAppPrompt:  // the app's row chosen, then "-"
        f.click(u"Linewright_Title"_qs);
        clickAsking(f, u"removeButton"_qs);
        break;
    default:  // one click (kAskingClicks)
        break;
    case Sheet::softwareUpdatePrompt:  // allowed, the update asks for an administrator of its own
        clickAsking(f, u"SystemExtensionsAllowButton"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(f.machine.platform().prompts().promptsBegun() == 2
                                     && PaneFixture::shownDialog(u"passwordPrompt"_qs),
                                 60000);
        break;
    }
    QVERIFY(f.overlaid() + PaneFixture::windowsUp() > 0);
}

// What the rows' windows would change once answered (the disk's encryption apart: the model reads
// it only once the Ostrem page asks).
struct Stored {
    int restriction = 0;
    bool preferencesShared = false;
    bool located = false;
    double duration = 0;
    bool operator==(const Stored&) const = default;

    static Stored read(PaneFixture& f)
    {
        return {Platform::administration().appInstallationRestrictionLevel(),
                f.machine.platform().authorizationDatabase().isShared(u"system.preferences"_qs),
                Platform::location().locationServicesEnabled(), f.machine.platform().intelligenceReport().duration()};
    }
    QByteArray describe() const
    {
        return QStringLiteral("restriction %1, preferences shared %2, located %3, duration %4")
            .arg(restriction).arg(preferencesShared).arg(located).arg(duration).toUtf8();
    }
};

// Everything the machine holds: each of its files (a hash of its bytes), and the consent records
// as `dovractl konsa list` prints them (a change may still wait in the database's log file).
struct MachineState {
    QMap<QString, QByteArray> files;
    QString consents;

    static MachineState read(const PaneFixture& f)
    {
        MachineState state{MachineCopies::machineSnapshot(f.machine.path()), {}};
        if (f.machine.dovractl({u"konsa"_qs, u"list"_qs}, &state.consents) != 0)
            state.consents = u"(dovractl failed)"_qs;
        return state;
    }
    // What changed since `before`, for a failure's message.
    QByteArray changesSince(const MachineState& before) const
    {
        QStringList changed;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (before.files.value(it.key()) != it.value())
                changed.append(it.key());
        for (auto it = before.files.cbegin(); it != before.files.cend(); ++it)
            if (!files.contains(it.key()))
                changed.append(it.key() + u" (gone)"_qs);
        if (consents != before.consents)
            changed.append(u"consents:\n"_qs + consents);
        return changed.join(u'\n').toUtf8();
    }
    bool operator==(const MachineState&) const = default;
};

// Lets whatever a verdict set going end: the work on the shared pool and the calls it posts back
// (a write, a window it opens), round after round, until a round finds neither.
void settle()
{
    for (int quiet = 0; quiet < 2;) {
        const bool busy = QThreadPool::globalInstance()->activeThreadCount() > 0;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        quiet = busy ? 0 : quiet + 1;
    }
}

} // namespace

Q_DECLARE_METATYPE(Sheet)

namespace {

template <typename T>
T fetched(const char* column)
{
    return *static_cast<T*>(QTest::qData(column, qMetaTypeId<T>()));
}

// The row's sheet (columns "sheet", "key" for its page, "item" on that page once it shows): the
// pane on a machine made ready for it, with a Documents folder of its own where the save panel
// opens.
struct SheetCase {
    SheetCase() : f([this](Simulated::SimulatedPlatform& p) { prepare(p, sheet); }) {}

    Sheet sheet = fetched<Sheet>("sheet");
    QString key = fetched<QString>("key");
    QString item = fetched<QString>("item");
    TemporaryDocuments documents;
    PaneFixture f;
};

} // namespace

class TestPageSheets : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(PendingLoads::shared().settled() || QTest::qWaitFor([] { return PendingLoads::shared().settled(); })); }

    void aSheetGoesWithItsPage_data()
    {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<QString>("key");   // the page
        QTest::addColumn<QString>("item");  // on the page, once it shows
        QTest::newRow("location: System Services") << Sheet::systemServices << u"Privacy_LocationServices"_qs << u"Location_Services_Toggle"_qs;
        QTest::newRow("Bastra Mode: approval sheet") << Sheet::bastraApproval << u"BastraMode"_qs << u"Bastra_Toggle"_qs;
        QTest::newRow("Bastra Mode: turn-off confirmation") << Sheet::bastraTurnOff << u"BastraMode"_qs << u"Bastra_Toggle"_qs;
        QTest::newRow("developer tools: device details") << Sheet::deviceDetails << u"Privacy_DevTools"_qs << u"DevicesView"_qs;
        QTest::newRow("developer tools: unpair confirmation") << Sheet::unpairConfirmation << u"Privacy_DevTools"_qs << u"DevicesView"_qs;
        QTest::newRow("developer tools: pair confirmation") << Sheet::pairConfirmation << u"Privacy_DevTools"_qs << u"DevicesView"_qs;
        QTest::newRow("developer tools: code prompt") << Sheet::codePrompt << u"Privacy_DevTools"_qs << u"DevicesView"_qs;
        QTest::newRow("full disk access: open panel") << Sheet::openPanel << u"Privacy_AllFiles"_qs << u"addButton"_qs;
        QTest::newRow("analytics: error alert") << Sheet::analyticsError << u"Privacy_Analytics"_qs << u"PrivacyAnalyticsSection"_qs;
        QTest::newRow("main list: Advanced sheet") << Sheet::advanced << u"Security"_qs << u"AdvancedButton"_qs;
        QTest::newRow("main list: Anywhere warning") << Sheet::anywhereWarning << u"Security"_qs << u"AllowedAppSourcesPicker"_qs;
        QTest::newRow("intelligence report: save panel") << Sheet::reportSavePanel << u"Privacy_OrvaneIntelligenceReport"_qs << u"ExportButton"_qs;
        QTest::newRow("Advanced sheet: administrator prompt") << Sheet::advancedPrompt << u"Security"_qs << u"AdvancedButton"_qs;
        QTest::newRow("main list: Anywhere's administrator prompt") << Sheet::anywherePrompt << u"Security"_qs << u"AllowedAppSourcesPicker"_qs;
        QTest::newRow("intelligence report: owner's prompt") << Sheet::ownerPrompt << u"Privacy_OrvaneIntelligenceReport"_qs << u"ExportButton"_qs;
        QTest::newRow("Ostrem: administrator prompt") << Sheet::ostremPrompt << u"Ostrem"_qs << u"Ostrem_Toggle"_qs;
        QTest::newRow("Ostrem: turn-off question") << Sheet::ostremQuestion << u"Ostrem"_qs << u"Ostrem_Toggle"_qs;
        QTest::newRow("location: the warning before turning off") << Sheet::locationWarning << u"Privacy_LocationServices"_qs << u"Location_Services_Toggle"_qs;
    }
    // Open as a user opens it; another pane revealed and this one revealed back: nothing is open,
    // nothing asks to be, and the page's controls work again.
    void aSheetGoesWithItsPage()
    {
        SheetCase c;
        const Sheet sheet = c.sheet;
        PaneFixture& f = c.f;
        QVERIFY(f.reveal(c.key, c.item));
        QCOMPARE(f.overlaid(), 0);

        openSheet(f, sheet);
        if (QTest::currentTestFailed())
            return;
        const Stored before = Stored::read(f);
        const bool encrypted = f.security->ostrem.isOn();
        auto* location = f.service<PrivacyLocationService>(u"Privacy_LocationServices"_qs);
        auto* devices = f.service<KonsaServiceDeveloperTools>(u"Privacy_DevTools"_qs);
        auto* analytics = f.service<PrivacyAnalyticsService>(u"Privacy_Analytics"_qs);
        BastraMode* bastra = f.model->bastraMode();
        const QString paired = u"Dovra 2"_qs;
        const int warnings = AnywhereWarningSheetPresenter::shared().sheetsPresented();

        QVERIFY(f.revealElsewhere());
        QTRY_COMPARE(f.overlaid(), 0);
        QTRY_COMPARE(PaneFixture::windowsUp(), 0);
        QVERIFY(f.reveal(c.key, c.item));
        QTest::qWait(50);  // a page that would open a sheet by itself has had its turn
        QCOMPARE(f.overlaid(), 0);
        QCOMPARE(PaneFixture::windowsUp(), 0);
        // Nothing asked for later: no warning, no change of the settings lock's rights.
        QCOMPARE(AnywhereWarningSheetPresenter::shared().sheetsPresented(), warnings);

        QVERIFY(!location->systemService()->showSystemServices());
        QVERIFY(!bastra->showBastraModeApprovalSheet());
        QVERIFY(!bastra->showTurnOnOffAlert());
        QVERIFY(!devices->hasSelectedPairedDevice());
        QVERIFY(!devices->confirmingUnpair());
        QVERIFY(!devices->confirmingPair());
        QVERIFY(!devices->isPairing());
        QTRY_VERIFY(!devices->hasCurrentPairingTask());
        QVERIFY(!OpenPanelPresenter::shared().presenting());
        QVERIFY(!analytics->property("isPresentingNimbraAnalyticsErrorAlert").toBool());
        QVERIFY(!f.model->showAdvancedSheet());
        // The warning answered as its Cancel: "Anywhere" is not stored, the picker shows the stored source.
        QVERIFY(!AnywhereWarningSheetPresenter::shared().presentingView());
        // Nothing stored: "Turn Off" of the location warning never pressed, no password taken.
        QVERIFY2(Stored::read(f) == before, Stored::read(f).describe() + " / before: " + before.describe());
        QVERIFY(!AlertManager::shared().hasAlert());
        if (sheet == Sheet::ostremPrompt || sheet == Sheet::ostremQuestion) {
            QCOMPARE(f.security->ostrem.isOn(), encrypted);
            QTRY_COMPARE(f.view.find(u"Ostrem_Toggle"_qs)->property("checked").toBool(), encrypted);
        }
        if (sheet == Sheet::anywhereWarning || sheet == Sheet::anywherePrompt)
            QTRY_VERIFY(f.view.find(u"AllowedAppSourcesPicker"_qs)->property("displayText").toString() != u"Anywhere"_qs);

        // The page works as before: its sheet opens when asked, for the record it shows.
        if (sheet == Sheet::deviceDetails || sheet == Sheet::unpairConfirmation) {
            QVERIFY(f.open(paired + u"_Info"_qs, u"DeviceDetailSerialNumber"_qs));
            const QString serial = f.view.find(u"DeviceDetailSerialNumber"_qs)->property("text").toString();
            const auto listed = devices->sortedPairedDevices();
            QVERIFY(std::any_of(listed.begin(), listed.end(), [&](const PairedRecord& r) { return r.serialNumber == serial; }));
            QVERIFY(f.open(u"UnpairButton"_qs, u"UnpairAlertConfirm"_qs));
            f.click(u"UnpairAlertConfirm"_qs);
            QTRY_COMPARE(devices->pairedDevices().size(), listed.size() - 1);
            QTRY_COMPARE(f.overlaid(), 0);
        }
    }

    // The host leaves the pane (didUnselect) while a page has a window up over it: the window
    // goes, answered as its Cancel, and nothing is stored, as when the page goes; nothing is left
    // to take a password or a name. The page itself stays with its own sheets, and takes windows
    // again once the host selects the pane again.
    void aWindowGoesWhenTheHostLeavesThePane_data()
    {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("item");
        QTest::newRow("intelligence report: owner's prompt for a duration") << Sheet::ownerDurationPrompt << u"Privacy_OrvaneIntelligenceReport"_qs << u"OrvaneIntelligenceReportPicker"_qs;
        QTest::newRow("Ostrem: password sheet") << Sheet::ostremPrompt << u"Ostrem"_qs << u"Ostrem_Toggle"_qs;
        QTest::newRow("intelligence report: save panel") << Sheet::reportSavePanel << u"Privacy_OrvaneIntelligenceReport"_qs << u"ExportButton"_qs;
        QTest::newRow("Advanced sheet: administrator prompt") << Sheet::advancedPrompt << u"Security"_qs << u"AdvancedButton"_qs;
    }
    void aWindowGoesWhenTheHostLeavesThePane()
    {
        SheetCase c;
        const Sheet sheet = c.sheet;
        PaneFixture& f = c.f;
        f.model->willSelect();
        QVERIFY(f.reveal(c.key, c.item));
        openSheet(f, sheet);
        if (QTest::currentTestFailed())
            return;
        const Stored before = Stored::read(f);
        const bool encrypted = f.security->ostrem.isOn();
        QVERIFY(PaneFixture::windowsUp() > 0);

        f.model->didUnselect();
        QTRY_COMPARE(PaneFixture::windowsUp(), 0);
        QTest::qWait(50);  // an answer on its way has come
        QVERIFY2(Stored::read(f) == before, Stored::read(f).describe() + " / before: " + before.describe());
        if (sheet == Sheet::reportSavePanel) {
            QTRY_VERIFY(f.view.find(u"ExportButton"_qs)->isEnabled());
            QCOMPARE(QDir(c.documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        if (sheet == Sheet::ostremPrompt) {
            QCOMPARE(f.security->ostrem.isOn(), encrypted);
            QTRY_COMPARE(f.view.find(u"Ostrem_Toggle"_qs)->property("checked").toBool(), encrypted);
        }

        // Selected again: the page stands, and its window comes when asked.
        f.model->willSelect();
        QVERIFY(f.shown(c.item));
        if (sheet == Sheet::ostremPrompt) {
            f.click(u"Ostrem_Toggle"_qs);
            QTRY_VERIFY(f.promptShown());
            auto* cancel = f.machine.platform().prompts().dialog(f.view.window())->findChild<QAbstractButton*>(u"cancelButton"_qs);
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY(!f.promptShown());
        }
    }

    // Every prompt the pane puts up, with the password typed in it and OK pressed: the check's
    // verdict held back, the host reveals another pane (or leaves this one) and the verdict comes
    // right after its call, in the same turn of the event loop, before the pane has carried the
    // reveal out. The prompt went at the host's call, answered as its Cancel, and stays so:
    // nothing is stored (the machine's files and its consent records are as they were), no
    // window or warning comes later, and the page shows the stored value when it comes back.
    void aVerdictAfterItsPageWentIsCancel_data()
    {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("unselect");  // the host leaves the pane; else another pane is revealed
        struct Road {
            const char* name;
            Sheet sheet;
            QString key;
            QString item;
        };
        const Road roads[] = {
            {"Advanced sheet: settings lock", Sheet::advancedPrompt, u"Security"_qs, u"AdvancedButton"_qs},
            {"Advanced sheet: automatic log-out", Sheet::logOutPrompt, u"Security"_qs, u"AdvancedButton"_qs},
            {"Advanced sheet: log-out minutes", Sheet::minutesPrompt, u"Security"_qs, u"AdvancedButton"_qs},
            {"main list: Anywhere", Sheet::anywherePrompt, u"Security"_qs, u"AllowedAppSourcesPicker"_qs},
            {"Advanced sheet: screen saver on token removal", Sheet::screenSaverPrompt, u"Security"_qs, u"AdvancedButton"_qs},
            {"location: Location Services", Sheet::locationPrompt, u"Privacy_LocationServices"_qs, u"Location_Services_Toggle"_qs},
            {"location: a system service", Sheet::systemServicePrompt, u"Privacy_LocationServices"_qs, u"SystemServicesDetailsButton"_qs},
            {"location: the menu-bar symbol", Sheet::menuBarPrompt, u"Privacy_LocationServices"_qs, u"SystemServicesDetailsButton"_qs},
            {"full disk access: adding an app", Sheet::addAppPrompt, u"Privacy_AllFiles"_qs, u"addButton"_qs},
            {"full disk access: an app's switch", Sheet::entrySwitchPrompt, u"Privacy_AllFiles"_qs, u"Linewright_Toggle"_qs},
            {"full disk access: removing an app", Sheet::removeAppPrompt, u"Privacy_AllFiles"_qs, u"Linewright_Title"_qs},
            {"accessibility: an app's switch", Sheet::appSwitchPrompt, u"Privacy_Accessibility"_qs, u"Zapshot_Toggle"_qs},
            {"microphone: privacy indicators", Sheet::indicatorsPrompt, u"Privacy_Microphone"_qs, u"Privacy Indicators_Toggle"_qs},
            {"developer tools: processor trace", Sheet::processorTracePrompt, u"Privacy_DevTools"_qs, u"ProcessorTrace_Toggle"_qs},
            {"analytics: sharing analytics", Sheet::analyticsPrompt, u"Privacy_Analytics"_qs, u"Share_Analytics_Toggle"_qs},
            {"analytics: sharing with app developers", Sheet::developerAnalyticsPrompt, u"Privacy_Analytics"_qs, u"Hexlume_Optin_Toggle"_qs},
            {"main list: opening a refused app", Sheet::openAnywayPrompt, u"Security"_qs, u"LastDeniedAppAllowButton"_qs},
            {"main list: allowing blocked system software", Sheet::allowSoftwarePrompt, u"Security"_qs, u"SystemExtensionsAllowButton"_qs},
            {"main list: details of blocked system software", Sheet::softwareDetailsPrompt, u"Security"_qs, u"SystemExtensionsDetailsButton"_qs},
            {"main list: the update of allowed system software", Sheet::softwareUpdatePrompt, u"Security"_qs, u"SystemExtensionsAllowButton"_qs},
            {"Ostrem: showing the recovery key", Sheet::recoveryKeyPrompt, u"Ostrem"_qs, u"OstremShowRecoveryKey"_qs},
            {"intelligence report: duration", Sheet::ownerDurationPrompt, u"Privacy_OrvaneIntelligenceReport"_qs, u"OrvaneIntelligenceReportPicker"_qs},
            {"intelligence report: export", Sheet::ownerPrompt, u"Privacy_OrvaneIntelligenceReport"_qs, u"ExportButton"_qs},
            {"Ostrem: password sheet", Sheet::ostremPrompt, u"Ostrem"_qs, u"Ostrem_Toggle"_qs},
        };
        for (const Road& road : roads) {
            QTest::addRow("%s, another pane revealed", road.name) << road.sheet << road.key << road.item << false;
            QTest::addRow("%s, the pane left", road.name) << road.sheet << road.key << road.item << true;
        }
    }
    void aVerdictAfterItsPageWentIsCancel()
    {
        SheetCase c;
        QFETCH(bool, unselect);
        PaneFixture& f = c.f;
        f.model->willSelect();
        QVERIFY(f.reveal(c.key, c.item));
        openSheet(f, c.sheet);
        if (QTest::currentTestFailed())
            return;
        const Stored before = Stored::read(f);
        const MachineState machineBefore = MachineState::read(f);
        const bool encrypted = f.security->ostrem.isOn();
        auto& prompts = f.machine.platform().prompts();

        prompts.holdVerdicts();
        QVERIFY(PaneFixture::answerPrompt(u"admin"_qs, kAdminPassword));
        QTRY_COMPARE(prompts.heldVerdicts(), 1);
        if (unselect)
            f.model->didUnselect();
        else
            f.model->revealElement(u"Privacy_Camera"_qs);
        prompts.releaseVerdicts();
        if (!unselect)
            QTRY_COMPARE(f.title(), u"Camera"_qs);
        QTRY_COMPARE(prompts.heldVerdicts(), 0);
        settle();

        QCOMPARE(PaneFixture::windowsUp(), 0);
        if (!unselect)  // the pane left, its pages stay with their own sheets
            QCOMPARE(f.overlaid(), 0);
        QVERIFY(!AlertManager::shared().hasAlert());
        QVERIFY(!OpenPanelPresenter::shared().presenting());
        const MachineState machineAfter = MachineState::read(f);
        QVERIFY2(machineAfter == machineBefore, machineAfter.changesSince(machineBefore));
        QCOMPARE(f.security->ostrem.isOn(), encrypted);
        QCOMPARE(QDir(c.documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Back on the page, its switch shows what is stored.
        f.model->willSelect();
        QVERIFY(f.reveal(c.key, c.item));
        if (c.sheet == Sheet::locationPrompt)
            QTRY_COMPARE(f.view.find(u"Location_Services_Toggle"_qs)->property("checked").toBool(), before.located);
        if (c.sheet == Sheet::ostremPrompt)
            QTRY_COMPARE(f.view.find(u"Ostrem_Toggle"_qs)->property("checked").toBool(), encrypted);
        if (c.sheet == Sheet::advancedPrompt || c.sheet == Sheet::logOutPrompt) {
            QVERIFY(f.open(u"AdvancedButton"_qs, u"AdvancedSheetDone"_qs));
            QTRY_COMPARE(f.view.find(u"PreferenceLock_Toggle"_qs)->property("checked").toBool(), !before.preferencesShared);
            QTRY_COMPARE(f.view.find(u"AutoLogout_Toggle"_qs)->property("checked").toBool(), false);
        }
        QCOMPARE(PaneFixture::windowsUp(), 0);
        // The password the sheet that went took is not kept: the switch asks again.
        if (c.sheet == Sheet::ostremPrompt) {
            f.click(u"Ostrem_Toggle"_qs);
            QTRY_VERIFY(f.promptShown());
        }
    }

    // Cancel is drawn before the default action, whatever order the buttons are declared or made
    // in: the Bastra Mode sheet and its confirmation (declared default first), and the open
    // panel's own buttons; the open panel's buttons keep their roles.
    void cancelIsDrawnBeforeTheDefaultAction()
    {
        PaneFixture f([](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error), qPrintable(error));
        });
        const auto before = [&](const QString& left, const QString& right) {
            QQuickItem* a = f.view.find(left);
            QQuickItem* b = f.view.find(right);
            return a && b && a->isVisible() && b->isVisible() && drawnX(a) + a->width() <= drawnX(b);
        };
        QVERIFY(f.reveal(u"BastraMode"_qs, u"Bastra_Toggle"_qs));
        QVERIFY(f.open(u"Bastra_Toggle"_qs, u"BastraModeTurnOnButton"_qs));
        QTRY_VERIFY(before(u"BastraModeSheetCancel"_qs, u"BastraModeTurnOnButton"_qs));
        QVERIFY(f.open(u"BastraModeTurnOnButton"_qs, u"BastraModeTurnOnAndRestart"_qs));
        QTRY_VERIFY(before(u"BastraModeTurnOnCancel"_qs, u"BastraModeTurnOnAndRestart"_qs));
        f.click(u"BastraModeTurnOnCancel"_qs);
        f.click(u"BastraModeSheetCancel"_qs);
        QTRY_COMPARE(f.overlaid(), 0);

        QVERIFY(f.reveal(u"Privacy_AllFiles"_qs, u"addButton"_qs));
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QVERIFY(f.open(u"addButton"_qs, u"openPanelEntries"_qs));
        auto* panel = f.view.root()->findChild<QObject*>(u"openPanel"_qs);
        QVERIFY(panel);
        auto* footer = panel->property("footer").value<QQuickItem*>();
        QQuickItem* cancel = buttonTitled(footer, u"Cancel"_qs);
        QQuickItem* open = buttonTitled(footer, u"Open"_qs);
        QVERIFY(cancel && open);
        QTRY_VERIFY(drawnX(cancel) + cancel->width() <= drawnX(open));
        QVERIFY(!open->isEnabled());  // nothing chosen yet
        QmlTestView::click(cancel);
        QTRY_VERIFY(!OpenPanelPresenter::shared().presenting());
        QTRY_COMPARE(f.overlaid(), 0);
    }

    // The System Services reveal while its sheet is up shows the sheet once; the Location
    // Services reveal takes it away.
    void revealingTheSamePage()
    {
        PaneFixture f;
        QVERIFY(f.reveal(u"Privacy_SystemServices"_qs, u"SystemServicesList"_qs));
        auto* location = f.service<PrivacyLocationService>(u"Privacy_LocationServices"_qs);
        QVERIFY(location->systemService()->showSystemServices());
        const int oneSheet = f.overlaid();
        QVERIFY(oneSheet > 0);

        QVERIFY(f.reveal(u"Privacy_SystemServices"_qs, u"SystemServicesList"_qs));
        QTest::qWait(50);
        QCOMPARE(f.overlaid(), oneSheet);
        QCOMPARE(f.view.findAll(u"SystemServicesList"_qs).size(), 1);

        QVERIFY(f.reveal(u"Privacy_LocationServices"_qs, u"Location_Services_Toggle"_qs));
        QTRY_COMPARE(f.overlaid(), 0);
        QVERIFY(!location->systemService()->showSystemServices());
    }

    // Revealed straight to System Services at launch, the page and its sheet come before the
    // location service has said whether it is on; once it says so, the sheet follows: on, every
    // row, the menu-bar switch and the significant-locations details are usable.
    void systemServicesRevealedAtLaunch()
    {
        struct Release {
            Simulated::SimulatedLocationService& location;
            ~Release() { location.releaseStateReads(); }
        };
        std::unique_ptr<Release> release;
        PaneFixture f([&](Simulated::SimulatedPlatform& p) {
            p.location().holdStateReads();
            release.reset(new Release{p.location()});
        });
        f.model->revealElement(u"Privacy_SystemServices"_qs);
        auto* location = f.service<PrivacyLocationService>(u"Privacy_LocationServices"_qs);
        PrivacyLocationSystemService* systemService = location->systemService();
        QTRY_VERIFY(f.shown(u"SystemServicesList"_qs));
        QTRY_VERIFY(systemService->didLoad());
        QList<QQuickItem*> switches;
        collectSwitches(f.view.find(u"SystemServicesList"_qs), switches);
        QVERIFY(switches.size() >= 8);
        QVERIFY(!location->isServiceEnabled());  // not read yet

        release.reset();
        QTRY_VERIFY(location->isServiceEnabled());
        QTRY_VERIFY(!systemService->disabled());
        for (QQuickItem* toggle : std::as_const(switches))
            QTRY_VERIFY2(toggle->isEnabled(), qPrintable(toggle->objectName()));
        QTRY_VERIFY(f.view.find(u"System_Services_LocMenu_Toggle"_qs)->isEnabled());
    }

    // A pairing code prompt cancelled gives the focus back to the device's Pair button; the page
    // going then (another pane revealed, then the pane itself) runs no script of the page it left.
    void aPageGoesQuietlyAfterACancelledPrompt()
    {
        auto f = std::make_unique<PaneFixture>([](Simulated::SimulatedPlatform& p) {
            p.featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, true);
        });
        QVERIFY(f->reveal(u"Privacy_DevTools"_qs, u"DevicesView"_qs));
        const QString pairable = u"Pairable Dovra 1"_qs;
        QVERIFY(f->open(pairable + u"_Pair"_qs, u"PairAlertConfirm"_qs));
        QVERIFY(f->open(u"PairAlertConfirm"_qs, u"PinField"_qs));
        f->click(u"CodePromptCancel"_qs);
        QTRY_COMPARE(f->overlaid(), 0);
        QTRY_VERIFY(f->view.find(pairable + u"_Pair"_qs)->hasActiveFocus());

        QVERIFY(f->revealElsewhere());
        QVERIFY(f->reveal(u"Privacy_DevTools"_qs, u"DevicesView"_qs));
        f->click(pairable + u"_Pair"_qs);
        QTRY_VERIFY(f->shown(u"PairAlertConfirm"_qs));
        f->click(u"PairAlertCancel"_qs);
        QTRY_VERIFY(f->view.find(pairable + u"_Pair"_qs)->hasActiveFocus());
        f.reset();
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestPageSheets)
#include "tst_PageSheets.moc"
