// The disk-encryption page as shown: both layouts in every state that changes the control, the
// notices or the disk line; the recovery key behind the device owner; the reveal request; the
// window hand-over; the status tick; the users warning.

#include "LogCapture.h"
#include "PostCounter.h"
#include "QmlTestView.h"
#include "TestShards.h"
#include "RenderedContrast.h"
#include "TestEngine.h"
#include "TestMachine.h"

#include "Authentication/PasswordManager.h"
#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/SentivaPrefInterface.h"
#include "DiskEncryption/ZVFSController.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "Security/Sections/Ostrem/OstremSectionState.h"

#include "Platform/DirectoryService.h"
#include "Platform/Platform.h"

#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QSignalSpy>
#include <QThreadPool>
#include <QScopeGuard>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;
using Status = OstremMigrationStatus;
using Running = OstremMigrationStatus::RunningStatus;

namespace {

constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// An engine that records what the page hands it and lists the users the test names.
class RecordingTable final : public FDEMultiUserTableDatasource {
public:
    UserList locked;
    UserList lockedOutUsers() const override { return locked; }
    QList<LocalUser> emptyPasswordUsers() const override { return {}; }
    bool hasFetched() const override { return true; }
};

class RecordingEngine final : public ZVFSController {
public:
    RecordingTable table;
    int enableUsersCalls = 0;
    StatusHandler handler;

    RecordingEngine() { ZVFSController::setShared(this); }
    ~RecordingEngine() override { ZVFSController::setShared(nullptr); }

    void fdeToggle(bool, bool, StatusHandler statusHandler) override { handler = std::move(statusHandler); }
    void enableUsers(StatusHandler done) override
    {
        ++enableUsersCalls;
        handler = std::move(done);
    }
    FDEMultiUserTableDatasource* multiUsersTableDatasource() const override
    {
        return const_cast<RecordingTable*>(&table);
    }
};

// A machine with an administrator (ada, also the device owner), the page on screen with a model
// made after `prepare` changed the machine.
struct PageFixture {
    explicit PageFixture(bool switchLayout, const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
    {
        QString error;
        auto& platform = machine.platform();
        platform.directory().addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        platform.deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs);
        platform.featureFlags().setEnabled(u"Onvella"_qs, u"ostrem_by_default"_qs, switchLayout);
        if (prepare)
            prepare(platform);
        PasswordManager::shared().reset();
        OstremAlertPresenter::shared().resetForTesting();
        ostrem = std::make_unique<Ostrem>();
    }
    void load() { view.load(kPage, {{u"model"_qs, QVariant::fromValue<QObject*>(ostrem.get())}}); }
    // Set up, evaluated and with the users known.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !ostrem->isSettingUpVolmar() && state() && state()->evaluated(); }, kSlow);
    }
    // Whatever the page and the model started so far has ended and reported: twice in a row,
    // nothing was left on the shared pool once the posted events had been handled.
    static void drain()
    {
        for (int quiet = 0; quiet < 2;) {
            QCoreApplication::processEvents();
            const bool idle = QThreadPool::globalInstance()->activeThreadCount() == 0;
            QThreadPool::globalInstance()->waitForDone();
            quiet = idle ? quiet + 1 : 0;
        }
    }

    OstremSectionState* state() const { return view.root() ? view.root()->findChild<OstremSectionState*>() : nullptr; }
    QQuickItem* item(const QString& name) const
    {
        QQuickItem* found = view.find(name);
        if (!found)
            qWarning("no item %s", qPrintable(name));
        return found;
    }
    bool shows(const QString& name) const { return item(name)->isVisible(); }
    bool usable(const QString& name) const { return item(name)->isVisible() && item(name)->isEnabled(); }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    QObject* sheet() const { return view.root()->findChild<QObject*>(u"RecoveryKeyView"_qs); }
    bool sheetOpen() const { return sheet()->property("opened").toBool(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }

    static inline const QString kPage = u"Extension/Security/Sections/Ostrem/OstremSection.qml"_qs;
    TestMachine machine;
    std::unique_ptr<Ostrem> ostrem;
    QmlTestView view;
};

void encrypt(Simulated::SimulatedPlatform& platform)
{
    QString error;
    QVERIFY(platform.diskEncryption().setEnabled(true, &error));
    QVERIFY(platform.diskEncryption().setMechanisms(Platform::RecoveryMechanism::personal, &error));
}

} // namespace

class TestOstremSection : public QObject {
    Q_OBJECT

private slots:
    // These tests hand the model engines of their own.
    void initTestCase() { SentivaPrefInterface::setLoadingEnabled(false); }
    void init() { ZVFSController::setShared(nullptr); }

    void controlFollowsTheModel_data()
    {
        QTest::addColumn<bool>("switchLayout");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("machineState");  // "", "managed", "autologin"
        QTest::addColumn<QString>("conversion");    // "", "converting", "paused", "reverting"
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("notice");  // the notice shown, if any
        QTest::addColumn<QString>("buttonTitle");
        QTest::addColumn<bool>("diskLineOn");

        const QString managed = u"OstremManagedNotice"_qs;
        const QString autologin = u"OstremAutomaticLoginNotice"_qs;
        const QString on = u"Turn Off…"_qs;
        const QString off = u"Turn On…"_qs;
        QTest::newRow("switch, off") << true << false << u""_qs << u""_qs << true << u""_qs << off << false;
        QTest::newRow("switch, on") << true << true << u""_qs << u""_qs << true << u""_qs << on << true;
        QTest::newRow("switch, off, automatic login") << true << false << u"autologin"_qs << u""_qs << false << autologin << off << false;
        QTest::newRow("switch, on, automatic login") << true << true << u"autologin"_qs << u""_qs << true << u""_qs << on << true;
        QTest::newRow("switch, managed") << true << false << u"managed"_qs << u""_qs << false << managed << off << false;
        QTest::newRow("switch, converting") << true << true << u""_qs << u"converting"_qs << false << u""_qs << on << true;
        QTest::newRow("button, on") << false << true << u""_qs << u""_qs << true << u""_qs << on << true;
        QTest::newRow("button, off") << false << false << u""_qs << u""_qs << true << u""_qs << off << false;
        QTest::newRow("button, paused") << false << true << u""_qs << u"paused"_qs << false << u""_qs << on << true;
        // Turning off clears the volume's enabled flag at once; the disk stays encrypted until it has reverted.
        QTest::newRow("button, reverting") << false << true << u""_qs << u"reverting"_qs << false << u""_qs << off << true;
        QTest::newRow("button, off, automatic login") << false << false << u"autologin"_qs << u""_qs << false << autologin << off << false;
        QTest::newRow("button, on, automatic login") << false << true << u"autologin"_qs << u""_qs << true << u""_qs << on << true;
        QTest::newRow("button, managed") << false << false << u"managed"_qs << u""_qs << false << managed << off << false;
    }
    void controlFollowsTheModel()
    {
        QFETCH(bool, switchLayout);
        QFETCH(bool, encrypted);
        QFETCH(QString, machineState);
        QFETCH(QString, conversion);
        QFETCH(bool, usable);
        QFETCH(QString, notice);
        QFETCH(QString, buttonTitle);
        QFETCH(bool, diskLineOn);
        const QString autologinNotice = u"OstremAutomaticLoginNotice"_qs;
        using Call = Simulated::SimulatedDiskEncryptionService::Call;
        PageFixture f(switchLayout, [&](Simulated::SimulatedPlatform& p) {
            // The service opens only once the page has shown that the model sets itself up.
            p.diskEncryption().controls().hold(Call::open);
            if (encrypted)
                encrypt(p);
            QString error;
            if (machineState == u"managed")
                QVERIFY(p.defaults().force(u"com.orvane.Pelmar"_qs, u"dontAllowFDEEnable"_qs, true, &error));
            if (machineState == u"autologin")
                QVERIFY(p.administration().setAutomaticLoginUser(u"ada"_qs, &error));
            // The volume converts as the encryption daemon has it (the manual clock keeps it going).
            using Volume = Simulated::SimulatedDiskEncryptionService;
            auto& volume = p.diskEncryption();
            if (!conversion.isEmpty())
                QVERIFY2(volume.startConversion(conversion == u"reverting" ? Volume::ConversionKind::decrypt : Volume::ConversionKind::encrypt,
                                                Volume::kDefaultConversionSeconds, &error),
                         qPrintable(error));
            if (conversion == u"paused")
                QVERIFY2(volume.pauseConversion(Volume::Substate::pausedOnBattery, &error), qPrintable(error));
        });
        // Released on any road out, so that no call waits on past the case.
        const auto opens = qScopeGuard([&f] { f.machine.platform().diskEncryption().controls().release(Call::open); });
        f.load();
        // While the model sets itself up, a spinner stands in for the control.
        QVERIFY(f.shows(u"OstremSettingUp"_qs));
        QVERIFY(!f.shows(u"OstremControl"_qs));
        f.machine.platform().diskEncryption().controls().release(Call::open);
        QVERIFY(f.settle());
        QVERIFY(!f.shows(u"OstremSettingUp"_qs));
        if (conversion == u"converting")
            QCOMPARE(f.ostrem->migrationStatus(), Status::converting(Running::running));
        else if (conversion == u"paused")
            QCOMPARE(f.ostrem->migrationStatus(), Status::converting(Running::pausedOnBattery));
        else if (conversion == u"reverting")
            QCOMPARE(f.ostrem->migrationStatus(), Status::reverting(Running::running));

        const QString control = switchLayout ? u"Ostrem_Toggle"_qs : u"Ostrem_Toggle_Button"_qs;
        const QString other = switchLayout ? u"Ostrem_Toggle_Button"_qs : u"Ostrem_Toggle"_qs;
        QVERIFY(!f.shows(other));
        QVERIFY(f.shows(control));
        QCOMPARE(f.item(control)->isEnabled(), usable);
        if (switchLayout)
            QCOMPARE(f.item(control)->property("checked").toBool(), encrypted);
        else
            QCOMPARE(f.text(control), buttonTitle);
        for (const QString& name : {u"OstremManagedNotice"_qs, u"OstremAutomaticLoginNotice"_qs})
            QCOMPARE(f.shows(name), name == notice);
        // Only the automatic-login notice carries the warning mark.
        if (!notice.isEmpty()) {
            const auto* mark = f.item(notice)->findChild<QQuickItem*>(u"noticeMark"_qs);
            QVERIFY(mark);
            QCOMPARE(mark->isVisible(), notice == autologinNotice);
        }
        QCOMPARE(f.text(u"OstremControl"_qs),
                 machineState == u"managed" ? u"This setting has been configured by a profile."_qs : QString());

        // The warning column and its disk line belong to the button layout; the recovery-key
        // section to the switch layout while encryption is on.
        QCOMPARE(f.shows(u"OstremWarningColumn"_qs), !switchLayout);
        QCOMPARE(f.shows(u"OstremRecoveryKeySection"_qs), switchLayout && encrypted);
        const QString line = diskLineOn ? u"Ostrem is turned on for the disk “Main Disk”."_qs
                                        : u"Ostrem is turned off for the disk “Main Disk”."_qs;
        QCOMPARE(f.state()->diskLine(), line);
        if (!switchLayout)
            QCOMPARE(f.text(u"OstremDiskLine"_qs), line);
        if (switchLayout && encrypted)
            QCOMPARE(f.usable(u"OstremShowRecoveryKey"_qs), conversion.isEmpty());
    }

    // The switch only writes the model's value: a refused prompt shows what is stored.
    void aCancelledSwitchShowsTheStoredValue()
    {
        PageFixture f(true);
        f.load();
        QVERIFY(f.settle());
        QQuickItem* toggle = f.item(u"Ostrem_Toggle"_qs);
        f.prompts().cancelNextPrompt();
        QmlTestView::click(toggle);
        QTRY_COMPARE(f.prompts().promptsBegun(), 1);
        QTRY_VERIFY(!toggle->property("checked").toBool());
        QVERIFY(!f.ostrem->ostremToggleState());
        QVERIFY(!f.ostrem->isOn());
    }

    // Every road that leaves the volume as it was puts the switch back to what is stored, with no
    // tick or refresh to come: the turn-off question cancelled or closed, a recovery key that
    // could not be made, the users-without-password alert closed.
    void theSwitchShowsWhatIsStored_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("answer");  // the alert's button; -1 closed
        QTest::newRow("turn-off cancelled") << true << u"alert"_qs << 1;
        QTest::newRow("turn-off closed") << true << u"alert"_qs << -1;
        QTest::newRow("no recovery key") << false << u"key"_qs << 0;
        QTest::newRow("users without password, closed") << false << u"alert"_qs << -1;
    }
    void theSwitchShowsWhatIsStored()
    {
        QFETCH(bool, encrypted);
        QFETCH(QString, road);
        QFETCH(int, answer);
        PageFixture f(true, [&](Simulated::SimulatedPlatform& p) {
            if (encrypted)
                encrypt(p);
            if (!encrypted && road == u"alert") {
                QString error;
                QVERIFY(p.directory().addUserWithoutPassword(u"x"_qs, QString(), false, &error));
            }
            if (road == u"key")
                p.diskEncryption().controls().failNext(Simulated::SimulatedDiskEncryptionService::Call::createRecoveryKey);
        });
        f.load();
        QVERIFY(f.settle());
        f.ostrem->stopEncryptionStatusTimer();
        QQuickItem* toggle = f.item(u"Ostrem_Toggle"_qs);
        QCOMPARE(toggle->property("checked").toBool(), encrypted);
        LogCapture log;
        f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        OstremAlertPresenter::shared().answerNext(answer);
        QmlTestView::click(toggle);
        QCOMPARE(toggle->property("checked").toBool(), !encrypted);
        if (road == u"key")
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"failed to create recovery key: DiskEncryption (-7): the recovery key cannot be made"_qs),
                                     kSlow);
        else
            QTRY_COMPARE_WITH_TIMEOUT(OstremAlertPresenter::shared().shownAlerts().size(), 1, kSlow);
        QTRY_COMPARE(toggle->property("checked").toBool(), encrypted);
        QCOMPARE(f.ostrem->ostremToggleState(), encrypted);
        QCOMPARE(f.ostrem->isOn(), encrypted);
    }

    // The recovery-key sheet opens, with the key, on the page whose switch turned encryption on,
    // and on no other road: not after an enable call that failed once encryption is turned on
    // from outside, not on the page opened after the one that asked went during the enable call.
    void theRecoveryKeySheetOpensOnlyWhereAsked_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("turned on") << u"on"_qs;
        QTest::newRow("enable failed, then turned on outside") << u"failed"_qs;
        QTest::newRow("page left during the enable call") << u"left"_qs;
    }
    void theRecoveryKeySheetOpensOnlyWhereAsked()
    {
        QFETCH(QString, road);
        using Call = Simulated::SimulatedDiskEncryptionService::Call;
        PageFixture f(true);
        auto& controls = f.machine.platform().diskEncryption().controls();
        const QVariantMap model{{u"model"_qs, QVariant::fromValue<QObject*>(f.ostrem.get())}};
        auto page = std::make_unique<QmlTestView>();
        page->load(PageFixture::kPage, model);
        QQuickItem* toggle = page->find(u"Ostrem_Toggle"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(toggle->isVisible() && toggle->isEnabled(), kSlow);
        const auto sheetOpen = [&page] {
            return page->root()->findChild<QObject*>(u"RecoveryKeyView"_qs)->property("opened").toBool();
        };
        if (road == u"failed")
            controls.failNext(Call::enable);
        else if (road == u"left")
            controls.hold(Call::enable);
        LogCapture log;
        f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        QmlTestView::click(toggle);
        if (road == u"on") {
            QTRY_VERIFY_WITH_TIMEOUT(sheetOpen(), kSlow);
            QVERIFY(!f.ostrem->recoveryKey().isEmpty());
            QCOMPARE(page->find(u"RecoveryKeyText"_qs)->property("text").toString(), f.ostrem->recoveryKey());
            return;
        }
        if (road == u"failed") {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(u"failed to enable Ostrem: DiskEncryption (-7): the volume cannot be encrypted now"_qs,
                                                  QtCriticalMsg),
                                     kSlow);
            QTRY_VERIFY(!toggle->property("checked").toBool());
            QCOMPARE(f.machine.dovractl({u"encryption"_qs, u"on"_qs}), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(controls.waiting(), 1, kSlow);
            page.reset();
            controls.release(Call::enable);
            QTRY_VERIFY_WITH_TIMEOUT(f.ostrem->isOn(), kSlow);
            page = std::make_unique<QmlTestView>();
            page->load(PageFixture::kPage, model);
        }
        // Encryption is on with a key: the page shows the recovery-key section, and no sheet.
        QTRY_VERIFY_WITH_TIMEOUT(page->find(u"OstremRecoveryKeySection"_qs)->isVisible(), kSlow);
        QTRY_VERIFY(!f.ostrem->recoveryKey().isEmpty());
        PageFixture::drain();  // the enable's last refresh, which decides on the sheet, has ended
        QVERIFY(!sheetOpen());
        QVERIFY(!f.ostrem->showRecoveryKeySheet());
    }

    // While the prompt the switch opened is open, the switch keeps the user's value whatever the
    // volume reports meanwhile; its answer acts on what the user asked, and ends quietly when the
    // volume got there from outside.
    void theSwitchKeepsTheUsersValueWhileItsPromptIsOpen_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QStringList>("meanwhile");  // dovractl's arguments; empty: a status tick
        QTest::addColumn<bool>("answered");          // else cancelled
        QTest::newRow("a tick, then cancelled") << true << QStringList() << false;
        QTest::newRow("a change, then cancelled") << true << QStringList{u"encryption"_qs, u"name"_qs, u"Work"_qs} << false;
        QTest::newRow("turned on outside, then answered") << false << QStringList{u"encryption"_qs, u"on"_qs} << true;
        QTest::newRow("turned off outside, then answered") << true << QStringList{u"encryption"_qs, u"off"_qs} << true;
    }
    void theSwitchKeepsTheUsersValueWhileItsPromptIsOpen()
    {
        QFETCH(bool, encrypted);
        QFETCH(QStringList, meanwhile);
        QFETCH(bool, answered);
        PageFixture f(true, [&](Simulated::SimulatedPlatform& p) {
            if (encrypted)
                encrypt(p);
        });
        f.load();
        QVERIFY(f.settle());
        QQuickItem* toggle = f.item(u"Ostrem_Toggle"_qs);
        QTRY_COMPARE(toggle->property("checked").toBool(), encrypted);
        QmlTestView::click(toggle);
        QTRY_VERIFY(f.prompts().isShowing(f.view.window()));
        QSignalSpy refreshed(f.ostrem.get(), &Ostrem::statusRefreshed);
        if (meanwhile.isEmpty())
            f.machine.advance(3s);
        else
            QCOMPARE(f.machine.dovractl(meanwhile), 0);
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() > 0, kSlow);
        QCOMPARE(toggle->property("checked").toBool(), !encrypted);
        QVERIFY(f.prompts().isShowing(f.view.window()));

        LogCapture log;
        if (answered)
            f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        else
            f.prompts().cancelNextPrompt();
        QTRY_VERIFY_WITH_TIMEOUT(!f.prompts().isShowing(f.view.window()), kSlow);
        const bool stored = answered ? !encrypted : encrypted;
        QTRY_COMPARE(toggle->property("checked").toBool(), stored);
        QCOMPARE(f.ostrem->isOn(), stored);
        if (answered) {
            QTRY_VERIFY(log.contains(stored ? u"Ostrem is already on."_qs : u"Ostrem is already off."_qs, QtInfoMsg));
            QVERIFY(OstremAlertPresenter::shared().shownAlerts().isEmpty());
            QCOMPARE(f.machine.platform().diskEncryption().conversion(nullptr).has_value(), false);
        }
    }

    // A tick while the switch's own request runs waits for it: the switch is not shown off and
    // usable again halfway, so no second turn-on can start.
    void aTickDuringTheRequestWaitsForIt()
    {
        using Call = Simulated::SimulatedDiskEncryptionService::Call;
        PageFixture f(true);
        f.load();
        QVERIFY(f.settle());
        auto& controls = f.machine.platform().diskEncryption().controls();
        controls.hold(Call::enable);
        QQuickItem* toggle = f.item(u"Ostrem_Toggle"_qs);
        f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        QmlTestView::click(toggle);
        QTRY_COMPARE_WITH_TIMEOUT(controls.waiting(), 1, kSlow);
        QVERIFY(f.ostrem->encryptionStatusTimerCancellable());
        QSignalSpy ticks(f.ostrem->encryptionStatusTimerPublisher(), &EncryptionStatusTimerPublisher::tick);
        QSignalSpy refreshed(f.ostrem.get(), &Ostrem::statusRefreshed);
        f.machine.advance(3s);
        QTRY_COMPARE(ticks.size(), 1);
        // The tick's reading would have been published within this wait.
        QVERIFY(!QTest::qWaitFor([&] { return refreshed.size() > 0; }, 1000));
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(f.ostrem->migrationStatus(), Status::converting(Running::running));
        controls.release(Call::enable);
        QTRY_VERIFY_WITH_TIMEOUT(f.ostrem->isOn(), kSlow);
        QVERIFY(toggle->property("checked").toBool());
        QCOMPARE(f.prompts().promptsBegun(), 1);
    }

    // "Show" asks the device owner every time, on the page's one context; only a success shows
    // the key, in the sheet, as the model holds it.
    void showAsksTheDeviceOwner()
    {
        PageFixture f(true, encrypt);
        f.load();
        QVERIFY(f.settle());
        QTRY_VERIFY(!f.ostrem->recoveryKey().isEmpty());
        QVERIFY(f.usable(u"OstremShowRecoveryKey"_qs));
        LogCapture log;

        f.prompts().cancelNextPrompt();
        QmlTestView::click(f.item(u"OstremShowRecoveryKey"_qs));
        QTRY_VERIFY(log.contains(u"Auth for showing recovery key failed"_qs));
        QVERIFY(!f.sheetOpen());
        QVERIFY(!f.ostrem->showRecoveryKeySheet());
        QTRY_VERIFY(f.usable(u"OstremShowRecoveryKey"_qs));  // it can be pressed again

        f.prompts().answerNextPrompt(QString(), "right horse");
        QmlTestView::click(f.item(u"OstremShowRecoveryKey"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetOpen(), kSlow);
        QCOMPARE(f.prompts().promptsBegun(), 2);
        QVERIFY(log.contains(u"Auth for showing recovery key successful"_qs));
        QQuickItem* key = f.item(u"RecoveryKeyText"_qs);
        QCOMPARE(key->property("text").toString(), f.ostrem->recoveryKey());
        QVERIFY(key->property("readOnly").toBool());
        QVERIFY(key->property("selectByMouse").toBool());
        const QFont font = key->property("font").value<QFont>();
        QVERIFY(font.bold());
        QVERIFY(std::abs(font.letterSpacing() - 1.8) < 0.01);  // stored in fixed point
        for (const QString& line : log.messages())
            QVERIFY(!line.contains(f.ostrem->recoveryKey()));

        QmlTestView::click(f.item(u"RecoveryKeyDone"_qs));
        QTRY_VERIFY(!f.sheetOpen());
        QVERIFY(!f.ostrem->showRecoveryKeySheet());
        QCOMPARE(f.sheet()->property("recoveryKey").toString(), QString());

        // The same context asks again.
        f.prompts().answerNextPrompt(QString(), "right horse");
        QmlTestView::click(f.item(u"OstremShowRecoveryKey"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetOpen(), kSlow);
        QCOMPARE(f.prompts().promptsBegun(), 3);
    }

    // The answer to a request of a page that is gone goes nowhere.
    void aGonePageIgnoresTheAnswer()
    {
        PageFixture f(true, encrypt);
        auto view = std::make_unique<QmlTestView>();
        view->load(PageFixture::kPage, {{u"model"_qs, QVariant::fromValue<QObject*>(f.ostrem.get())}});
        QQuickItem* show = view->find(u"OstremShowRecoveryKey"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(show->isVisible() && show->isEnabled(), kSlow);
        QmlTestView::click(show);
        QTRY_COMPARE(f.prompts().promptsBegun(), 1);
        view.reset();
        LogCapture log;
        f.prompts().answerNextPrompt(QString(), "right horse");
        QTRY_VERIFY_WITH_TIMEOUT(!f.prompts().isShowing(nullptr), kSlow);
        PageFixture::drain();  // the answer has reached the model and whatever it began has ended
        QVERIFY(!f.ostrem->showRecoveryKeySheet());
        QVERIFY(!log.contains(u"Auth for showing recovery key successful"_qs));
    }

    // A reveal request made before the page (and the model's set-up) is answered once the model
    // knows whether encryption is on, on either layout.
    void theRevealRequestIsAnsweredOnce_data()
    {
        QTest::addColumn<bool>("switchLayout");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("switch, on") << true << true;
        QTest::newRow("switch, off") << true << false;
        QTest::newRow("button, on") << false << true;
        QTest::newRow("button, off") << false << false;
    }
    void theRevealRequestIsAnsweredOnce()
    {
        QFETCH(bool, switchLayout);
        QFETCH(bool, encrypted);
        PageFixture f(switchLayout, [&](Simulated::SimulatedPlatform& p) {
            if (encrypted)
                encrypt(p);
        });
        LogCapture log;
        f.ostrem->setEnableOstrem(true);
        f.prompts().cancelNextPrompt();
        f.load();
        QVERIFY(f.settle());
        QTRY_VERIFY(!f.ostrem->enableOstrem());
        PageFixture::drain();  // the request's answer, and anything it began, has ended
        QCOMPARE(log.count(u"Ostrem is already on."_qs), encrypted ? 1 : 0);
        QCOMPARE(f.prompts().promptsBegun(), encrypted ? 0 : 1);
        if (!encrypted)
            QCOMPARE(f.prompts().lastTitle(), u"Enter an administrator’s name and password to enable Ostrem."_qs);
    }

    // A request made while the page is hidden waits for it.
    void aHiddenPageLeavesTheRequest()
    {
        PageFixture f(false, encrypt);
        f.load();
        QVERIFY(f.settle());
        LogCapture log;
        f.view.root()->setVisible(false);
        f.ostrem->setEnableOstrem(true);
        PageFixture::drain();  // whatever the request began while hidden has ended
        QVERIFY(f.ostrem->enableOstrem());
        f.view.root()->setVisible(true);
        QTRY_VERIFY(!f.ostrem->enableOstrem());
        QCOMPARE(log.count(u"Ostrem is already on."_qs), 1);
    }

    // A hidden page reads nothing as the model follows the volume: it reads what changed when it
    // comes on screen again.
    void aHiddenPageReadsWhenShown()
    {
        PageFixture f(false);
        f.load();
        QVERIFY(f.settle());
        const auto drain = &PageFixture::drain;
        f.view.root()->setVisible(false);
        drain();
        QSignalSpy refreshed(f.ostrem.get(), &Ostrem::statusRefreshed);
        QSignalSpy evaluated(f.state(), &OstremSectionState::evaluationChanged);
        QCOMPARE(f.machine.dovractl({u"encryption"_qs, u"name"_qs, u"Work"_qs}), 0);
        QTRY_VERIFY(!refreshed.isEmpty());
        drain();
        QCOMPARE(evaluated.size(), 0);
        QCOMPARE(f.state()->diskName(), u"Main Disk"_qs);
        f.view.root()->setVisible(true);
        QTRY_VERIFY(f.text(u"OstremDiskLine"_qs).endsWith(u"for the disk “Work”."_qs));
    }

    // Each time the page comes on screen it hands its window to the model and the engine.
    void theWindowGoesToTheModelAndTheEngine()
    {
        PageFixture f(false);
        RecordingEngine engine;
        f.load();
        QVERIFY(f.settle());
        QCOMPARE(f.ostrem->window(), f.view.window());
        QCOMPARE(engine.mainWindow(), f.view.window());

        QmlTestView other;
        other.load(PageFixture::kPage, {{u"model"_qs, QVariant::fromValue<QObject*>(f.ostrem.get())}});
        QTRY_COMPARE(f.ostrem->window(), other.window());
        QCOMPARE(engine.mainWindow(), other.window());
    }

    // The status tick re-reads the machine while the page is shown.
    void theTickFollowsTheMachine()
    {
        PageFixture f(false, encrypt);
        f.load();
        QVERIFY(f.settle());
        QTRY_VERIFY(f.ostrem->encryptionStatusTimerCancellable());
        QCOMPARE(f.text(u"Ostrem_Toggle_Button"_qs), u"Turn Off…"_qs);
        QVERIFY(f.machine.platform().diskEncryption().setEnabled(false, nullptr));
        f.machine.advance(3s);
        QTRY_COMPARE(f.text(u"Ostrem_Toggle_Button"_qs), u"Turn On…"_qs);
        QTRY_COMPARE(f.text(u"OstremDiskLine"_qs), u"Ostrem is turned off for the disk “Main Disk”."_qs);
    }

    // The disk's name is the machine's, shown as plain text.
    void theDiskLineNamesTheVolume()
    {
        PageFixture f(false, [](Simulated::SimulatedPlatform& p) {
            QVERIFY(p.diskEncryption().setVolumeName(u"<b>Work</b> & Play"_qs, nullptr));
        });
        f.load();
        QVERIFY(f.settle());
        QCOMPARE(f.text(u"OstremDiskLine"_qs), u"Ostrem is turned off for the disk “<b>Work</b> & Play”."_qs);
        QCOMPARE(f.item(u"OstremDiskLine"_qs)->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // The page follows the volume as the platform's tools change it, with the clock standing
    // still (no tick), whether encryption was on at start-up or not.
    void thePageFollowsTheVolume_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("off at start-up") << false;
        QTest::newRow("on at start-up") << true;
    }
    void thePageFollowsTheVolume()
    {
        QFETCH(bool, encrypted);
        PageFixture f(false, [&](Simulated::SimulatedPlatform& p) {
            if (encrypted)
                encrypt(p);
        });
        f.load();
        QVERIFY(f.settle());
        f.ostrem->stopEncryptionStatusTimer();  // as once a conversion completed
        QCOMPARE(f.machine.dovractl({u"encryption"_qs, encrypted ? u"off"_qs : u"on"_qs}), 0);
        QTRY_COMPARE(f.text(u"Ostrem_Toggle_Button"_qs), encrypted ? u"Turn On…"_qs : u"Turn Off…"_qs);
        QCOMPARE(f.machine.dovractl({u"encryption"_qs, u"name"_qs, u"Work"_qs}), 0);
        QTRY_VERIFY(f.text(u"OstremDiskLine"_qs).endsWith(u"for the disk “Work”."_qs));
    }

    // Who cannot unlock the disk follows the directory.
    void theUsersWarningFollowsTheDirectory()
    {
        PageFixture f(true, [](Simulated::SimulatedPlatform& p) {
            encrypt(p);
            QString error;
            QVERIFY(p.directory().setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error));
        });
        ZVFSController engine;
        prepareEngine(engine, f.view.window());
        f.load();
        QVERIFY(f.settle());
        QTRY_VERIFY_WITH_TIMEOUT(engine.multiUsersTableDatasource()->hasFetched(), kSlow);
        QVERIFY(!f.shows(u"MultiUsersWarning"_qs));
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"add"_qs, u"sam"_qs, u"sam pw"_qs}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.shows(u"MultiUsersWarning"_qs), kSlow);
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"token"_qs, u"sam"_qs, u"on"_qs}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!f.shows(u"MultiUsersWarning"_qs), kSlow);
    }

    // A change of the directory announced while the users are being read, or while a request
    // has the users table (the users sheet is open), reaches the warning once that ended.
    void theUsersWarningFollowsAChangeMadeMeanwhile_data()
    {
        QTest::addColumn<bool>("duringARequest");
        QTest::newRow("during a read") << false;
        QTest::newRow("during a request") << true;
    }
    void theUsersWarningFollowsAChangeMadeMeanwhile()
    {
        QFETCH(bool, duringARequest);
        PageFixture f(true, [](Simulated::SimulatedPlatform& p) {
            encrypt(p);
            QString error;
            QVERIFY(p.directory().setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error));
            QVERIFY(p.directory().addUser(u"sam"_qs, u"Sam Roe"_qs, "sam pw", false, &error));
        });
        ZVFSController engine;
        prepareEngine(engine, f.view.window());
        f.load();
        QVERIFY(f.settle());
        QTRY_VERIFY_WITH_TIMEOUT(f.shows(u"MultiUsersWarning"_qs), kSlow);

        using Call = Simulated::SimulatedAdministrationLibrary::Call;
        auto& reads = f.machine.platform().administration().controls();
        PostCounter changes(Platform::systemCenter(), Platform::DirectoryService::kUsersChangedNotification);
        QStringList tokensGiven{u"sam"_qs};
        int announced = 0;  // the changes the page is to have heard before the wait ends
        if (duringARequest) {
            f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
            QmlTestView::click(f.item(u"MultiUsersWarningEnableUsers"_qs));
            QTRY_VERIFY_WITH_TIMEOUT(engine.multiUsersSheet() && engine.multiUsersSheet()->isVisible(), kSlow);
        } else {
            // A new user starts a read of the users, which finds sam and tom without a token and
            // waits.
            reads.hold(Call::localUsers);
            QCOMPARE(f.machine.dovractl({u"user"_qs, u"add"_qs, u"tom"_qs, u"tom pw"_qs}), 0);
            QTRY_COMPARE_WITH_TIMEOUT(reads.waiting(), 1, kSlow);
            tokensGiven.append(u"tom"_qs);
            ++announced;
        }
        for (const QString& name : std::as_const(tokensGiven))
            QCOMPARE(f.machine.dovractl({u"user"_qs, u"token"_qs, name, u"on"_qs}), 0);
        announced += int(tokensGiven.size());
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= announced, kSlow);
        QCoreApplication::sendPostedEvents();
        if (duringARequest)
            engine.multiUsersSheet()->findChild<QPushButton*>(u"multiUsersCancelButton"_qs)->click();
        else
            reads.release(Call::localUsers);
        QTRY_VERIFY_WITH_TIMEOUT(!f.shows(u"MultiUsersWarning"_qs), kSlow);
    }

    // The conversion row says what the volume does: encrypting with its progress while the volume
    // converts, paused while it is paused, finished only once it is.
    void theConversionRowFollowsTheVolume()
    {
        PageFixture f(true);
        f.load();
        QVERIFY(f.settle());
        f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        QmlTestView::click(f.item(u"Ostrem_Toggle"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(f.ostrem->isOn(), kSlow);
        QQuickItem* status = f.item(u"MigratingStatusText"_qs);
        QQuickItem* bar = f.item(u"MigratingStatusBar"_qs);
        QTRY_COMPARE(status->property("text").toString(), u"Encrypting…"_qs);
        QVERIFY(status->isVisible());
        QVERIFY(!bar->property("indeterminate").toBool());
        QCOMPARE(bar->property("value").toDouble(), 0.0);
        QVERIFY(f.text(u"MigratingStatusProgressText"_qs).contains(u"remaining"_qs));
        QVERIFY(!f.item(u"Ostrem_Toggle"_qs)->isEnabled());

        f.machine.advance(60s);
        QTRY_COMPARE(bar->property("value").toDouble(), 50.0);
        auto& volume = f.machine.platform().diskEncryption();
        QVERIFY(volume.pauseConversion(Simulated::SimulatedDiskEncryptionService::Substate::pausedOnBattery, nullptr));
        QTRY_COMPARE(status->property("text").toString(), u"Encryption paused"_qs);
        QCOMPARE(f.text(u"MigratingStatusProgressText"_qs), u"Connect power adapter to resume encryption"_qs);
        f.machine.advance(60s);  // a paused conversion does not move
        QVERIFY(volume.resumeConversion(nullptr));
        QTRY_COMPARE(status->property("text").toString(), u"Encrypting…"_qs);
        QCOMPARE(bar->property("value").toDouble(), 50.0);

        f.machine.advance(61s);
        QTRY_COMPARE(status->property("text").toString(), u"Encryption finished."_qs);
        QVERIFY(!f.ostrem->encryptionStatusTimerCancellable());
        QVERIFY(f.item(u"Ostrem_Toggle"_qs)->isEnabled());
    }

    // "Enable Users…" is off while the engine's request runs, and on again however it ended: here
    // the unlock user cannot be given a token (no token-holding administrator can authorize
    // it), or the administrator cancels the promotion sheet.
    void enableUsersComesBackWhenTheRequestFails_data()
    {
        QTest::addColumn<bool>("promotion");
        QTest::newRow("no administrator to authorize") << false;
        QTest::newRow("promotion cancelled") << true;
    }
    void enableUsersComesBackWhenTheRequestFails()
    {
        QFETCH(bool, promotion);
        PageFixture f(true, [&](Simulated::SimulatedPlatform& p) {
            encrypt(p);
            QString error;
            // ada cannot unlock the disk; another user holds the first token.
            QVERIFY(p.directory().addUser(u"sam"_qs, u"Sam Roe"_qs, "sam pw", promotion, &error));
            QVERIFY(p.directory().setFlag(u"sam"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error));
        });
        ZVFSController engine;
        prepareEngine(engine, f.view.window());
        f.load();
        QVERIFY(f.settle());
        QTRY_VERIFY_WITH_TIMEOUT(f.shows(u"MultiUsersWarning"_qs), kSlow);
        QQuickItem* button = f.item(u"MultiUsersWarningEnableUsers"_qs);
        QVERIFY(button->isEnabled());

        QSignalSpy ended(&engine, &ZVFSController::requestEnded);
        f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        if (promotion) {
            f.prompts().cancelNextPrompt();
            OstremAlertPresenter::shared().answerNext(0);
        }
        QmlTestView::click(button);
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(!f.ostrem->enableUsersInProgress());
        QCOMPARE(f.prompts().promptsBegun(), promotion ? 2 : 1);
    }

    // The conversion row and the users warning are the section's small print, on either layout:
    // drawn in the callout size and the secondary ink; the warning's triangle sits on the first
    // line of its text, also when the text wraps.
    void theSmallPrintUnderTheControl_data()
    {
        QTest::addColumn<bool>("switchLayout");
        QTest::newRow("switch") << true;
        QTest::newRow("button") << false;
    }
    void theSmallPrintUnderTheControl()
    {
        QFETCH(bool, switchLayout);
        PageFixture f(switchLayout, [](Simulated::SimulatedPlatform& p) {
            encrypt(p);
            QVERIFY(p.diskEncryption().startConversion(Simulated::SimulatedDiskEncryptionService::ConversionKind::encrypt,
                                                       3600, nullptr));
        });
        RecordingEngine engine;
        FDEUser::LocalUser sam;
        sam.record.name = u"sam"_qs;
        engine.table.locked = {std::make_shared<FDEUser>(sam)};
        f.load();
        // Narrow enough that the users warning takes two lines.
        f.view.root()->setWidth(320);
        QVERIFY(f.settle());
        f.ostrem->refreshStatus();

        // The shown ones: each layout has its own.
        const auto shown = [&](const QString& name) -> QQuickItem* {
            for (QQuickItem* item : f.view.findAll(name))
                if (item->isVisible())
                    return item;
            return nullptr;
        };
        QTRY_VERIFY(shown(u"MultiUsersWarningText"_qs) && shown(u"MigratingStatusText"_qs));
        QTRY_VERIFY(shown(u"MigratingStatusProgressText"_qs));
        QQmlExpression read(qmlContext(f.view.root()), f.view.root(), u"Theme"_qs);
        const QObject* theme = read.evaluate().value<QObject*>();
        QVERIFY(theme);
        const QColor secondary = theme->property("textSecondary").value<QColor>();
        const QColor primary = theme->property("textPrimary").value<QColor>();
        const auto away = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        for (const QString& name : {u"MigratingStatusText"_qs, u"MigratingStatusProgressText"_qs, u"MultiUsersWarningText"_qs}) {
            QQuickItem* text = shown(name);
            QCOMPARE(text->property("font").value<QFont>().pixelSize(), theme->property("calloutFontSize").toInt());
            const QColor ink = renderedInk(text);
            QVERIFY2(ink.isValid() && away(ink, secondary) < away(ink, primary), qPrintable(name + u' ' + ink.name()));
        }

        QQuickItem* text = shown(u"MultiUsersWarningText"_qs);
        QVERIFY(text->property("lineCount").toInt() > 1);
        QQuickItem* triangle = nullptr;
        // The pane's warning mark: an image, or an item drawn by one.
        const auto isMark = [](const QQuickItem* item) {
            return item->inherits("QQuickImage")
                   || (!item->childItems().isEmpty() && item->childItems().front()->inherits("QQuickImage"));
        };
        for (QQuickItem* sibling : text->parentItem()->childItems())
            if (isMark(sibling))
                triangle = sibling;
        QVERIFY(triangle);
        const QRectF mark = triangle->mapRectToScene(QRectF(0, 0, triangle->width(), triangle->height()));
        const qreal lineTop = text->mapToScene(QPointF(0, text->property("topPadding").toReal())).y();
        const qreal baseline = text->mapToScene(QPointF(0, text->baselineOffset())).y();
        QVERIFY2(mark.center().y() > lineTop && mark.center().y() < baseline,
                 qPrintable(u"triangle %1–%2, first line %3–%4"_qs.arg(mark.top()).arg(mark.bottom()).arg(lineTop).arg(baseline)));
    }

    // The users warning shows while some users cannot unlock the disk; its button is off while
    // the enable-users flow runs.
    void theUsersWarning()
    {
        PageFixture f(true, encrypt);
        RecordingEngine engine;
        f.load();
        QVERIFY(f.settle());
        QVERIFY(!f.shows(u"MultiUsersWarning"_qs));

        FDEUser::LocalUser sam;
        sam.record.name = u"sam"_qs;
        sam.record.fullName = u"Sam Roe"_qs;
        engine.table.locked = {std::make_shared<FDEUser>(sam)};
        f.ostrem->refreshStatus();
        QTRY_VERIFY(f.shows(u"MultiUsersWarning"_qs));
        QCOMPARE(f.text(u"MultiUsersWarningText"_qs), u"Some users are not able to unlock the disk."_qs);
        QVERIFY(f.usable(u"MultiUsersWarningEnableUsers"_qs));

        QmlTestView::click(f.item(u"MultiUsersWarningEnableUsers"_qs));
        QTRY_COMPARE(f.prompts().promptsBegun(), 1);
        QVERIFY(!f.item(u"MultiUsersWarningEnableUsers"_qs)->isEnabled());
        f.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        QTRY_VERIFY_WITH_TIMEOUT(engine.enableUsersCalls == 1, kSlow);
        engine.table.locked.clear();
        engine.handler();
        QTRY_VERIFY(!f.shows(u"MultiUsersWarning"_qs));
        QVERIFY(f.item(u"MultiUsersWarningEnableUsers"_qs)->isEnabled());
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestOstremSection)
#include "tst_OstremSection.moc"
