/*
 * Checks the set-up and the small state-changing helpers of ZVFSController without running a whole
 * turn-on or turn-off. A stub engine stands in for the abstract controller, and tests that need
 * platform services create a TestMachine before it, so the engine is destroyed first. Results are
 * read back through the controller's accessors, the captured log, the recorded actions and the
 * analytics events. The shared controller pointer and the alert presenter outlive a single test,
 * so they are reset before use.
 */
#include "LogCapture.h"
#include "TestMachine.h"

#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/ZVFSController.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/DirectoryService.h"
#include "Platform/FileSystemFacts.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedAnalyticsEvents.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace {

// The engine with its flows left empty: these tests look at its set-up and state only.
class Engine final : public ZVFSController {
public:
    ~Engine() override
    {
        // Only the registered engine clears the pointer. In the wake test `second` is destroyed
        // first and leaves `engine` registered; `engine` then unregisters itself, so no pointer to
        // a dead stack object stays behind.
        if (shared() == this)
            setShared(nullptr);
    }
    // The status handler is dropped without being called, so a test must not wait for it.
    void fdeToggle(bool, bool, StatusHandler) override {}
    void enableUsers(StatusHandler) override {}
    FDEMultiUserTableDatasource* multiUsersTableDatasource() const override { return nullptr; }
};

// True when one captured line starts with the function name and " [" and has the message directly
// after "] -- ". The message may be just the beginning of the logged text: "Callstack " matches
// whatever follows it.
bool loggedLine(const LogCapture& log, const QString& function, const QString& message)
{
    for (const QString& line : log.messages()) {
        if (line.startsWith(function + QStringLiteral(" [")) && line.contains(QStringLiteral("] -- ") + message))
            return true;
    }
    return false;
}

} // namespace

class TestZVFSController : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row.
    void init() { ZVFSController::setShared(nullptr); }

    void sharedWithoutAnEngineSaysSoWithTheCallStack()
    {
        // The capture has to exist before shared() is called, since the call itself writes the
        // lines.
        LogCapture log;
        QCOMPARE(ZVFSController::shared(), nullptr);
        QVERIFY(loggedLine(log, u"shared"_qs, u"*** Warning -- gSharedZVFSController is nil"_qs));
        QVERIFY(loggedLine(log, u"shared"_qs, u"Callstack "_qs));
    }

    // The set-up runs once per process: the engine that ran it keeps the disk and volume object.
    void wakeRegistersTheEngineAndSetsItUp()
    {
        TestMachine machine;
        Engine engine;
        // Set to true first, so that the false read after waking proves the wake reset it.
        engine.setShouldShowUserRecoveryKey(true);
        LogCapture log;
        engine.awakeFromInterfaceFile();
        QVERIFY(loggedLine(log, u"awakeFromInterfaceFile"_qs, u"awakeFromInterfaceFile..."_qs));
        QCOMPARE(ZVFSController::shared(), &engine);
        QVERIFY(!engine.shouldShowUserRecoveryKey());
        QVERIFY(engine.zvfsVolmarManager());
        QVERIFY(engine.diskRef());
        QCOMPARE(engine.diskRef()->mountPoint, u"/"_qs);
        QVERIFY(engine.node());
        QVERIFY(engine.recoveryKeyStore());
        // Starts as true so that the check below passes only if the call really wrote false.
        bool encrypted = true;
        QCOMPARE(engine.zvfsVolmarManager()->encryptionState(*engine.diskRef(), &encrypted), 0);
        QVERIFY(!encrypted);

        Engine second;
        // The repeated set-up still reports success, yet leaves this engine without a disk.
        QVERIFY(second._setupVolmar());
        QVERIFY(!second.diskRef());
    }

    void timeStampIsTheDataVolumesCreationTime()
    {
        TestMachine machine;
        QString error;
        // A failed lookup becomes 0, which the next check rejects before the comparison.
        const qint64 created = Platform::fileSystemFacts().creationTime(u"/Dovra/Data"_qs, &error).value_or(0);
        QVERIFY(created > 0);
        QCOMPARE(ZVFSController::timeStamp(), QString::number(created));

        // With the volume's file system type changed, the creation time can't be had, and the
        // result falls back to "0" with a critical log line.
        QCOMPARE(machine.dovractl({u"volume"_qs, u"fstype"_qs, u"other"_qs}), 0);
        LogCapture log;
        QCOMPARE(ZVFSController::timeStamp(), u"0"_qs);
        QVERIFY(log.contains(u"failed to get timestamp\n"_qs, QtCriticalMsg));
    }

    // Turning on disables the guest account and automatic login; turning off enables the guest
    // account again when the guest user is configured as enabled, and does nothing otherwise.
    void stateChangeSettlesGuestAndAutomaticLogin_data()
    {
        QTest::addColumn<bool>("guestConfigured");
        QTest::newRow("guest configured") << true;
        QTest::newRow("no guest") << false;
    }
    void stateChangeSettlesGuestAndAutomaticLogin()
    {
        QFETCH(bool, guestConfigured);
        TestMachine machine;
        Engine engine;
        auto& admin = Platform::administration();
        QString error;
        machine.platform().directory().addUser(u"ada"_qs, QString(), "pw", true, &error);
        QCOMPARE(machine.dovractl({u"guest"_qs, guestConfigured ? u"on"_qs : u"off"_qs}), 0);
        QCOMPARE(machine.dovractl({u"login"_qs, u"autologin"_qs, u"ada"_qs}), 0);
        QCOMPARE(admin.isGuestEnabled(), guestConfigured);

        // The work is finished only when the returned future is, so wait before reading any state.
        engine.fdeStateChanged(true).waitForFinished();
        QVERIFY(!admin.isGuestEnabled());
        QCOMPARE(admin.isGuestConfiguredEnabled(), guestConfigured);  // the configuration stays
        QCOMPARE(admin.automaticLoginUser(), std::nullopt);
        QVERIFY(Platform::actions().recorded().contains(u"login: screen-lock preferences changed"_qs));

        // Snapshot taken after turning on: turning off must add no action to it, in either row.
        const QStringList before = Platform::actions().recorded();
        engine.fdeStateChanged(false).waitForFinished();
        QCOMPARE(admin.isGuestEnabled(), guestConfigured);
        // Turning off does not bring ada's automatic login back.
        QCOMPARE(admin.automaticLoginUser(), std::nullopt);
        QCOMPARE(Platform::actions().recorded(), before);
    }

    // Every text of an alert is shown as it stands: names and the services' messages come from
    // elsewhere and may look like markup.
    void alertTextsArePlainText()
    {
        QVERIFY(qobject_cast<QApplication*>(QCoreApplication::instance()));
        OstremAlertPresenter::shared().resetForTesting();
        const OstremAlert alert{u"<b>Ada</b> & co"_qs, u"The user “<a href=\"https://x.example\">Ada</a>” has no password."_qs,
                                {u"OK"_qs}};
        QWindow window;
        OstremAlertPresenter::shared().beginSheet(alert, &window, [](int) {});
        QMessageBox* box = nullptr;
        // Polls while events are processed, because the box may not exist right after
        // beginSheet(). The single = is intended: it keeps the box found for the checks below.
        QTRY_VERIFY(box = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == u"OstremAlert"_qs)
                    return qobject_cast<QMessageBox*>(widget);
            return static_cast<QMessageBox*>(nullptr);
        }());
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            // Under Qt's default, AutoText, a text such as "<b>Ada</b> & co" would be rendered as
            // rich text.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!label->openExternalLinks());
        }
        QCOMPARE(box->informativeText(), alert.informativeText);
        box->reject();
    }

    void eventsCarryTheirPayload()
    {
        TestMachine machine;
        ZVFSController::sendFDEEvent(true);
        ZVFSController::sendFDEEvent(false);
        // Events are listed in sending order: index 0 is the enable event, index 1 the disable
        // event.
        const auto events = machine.platform().analyticsEvents().events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).name, u"com.orvane.FDE.security.enable"_qs);
        QCOMPARE(events.at(0).payload.value(u"com.orvane.message.signature"_qs), u"fde was successfully enabled"_qs);
        QCOMPARE(events.at(1).name, u"com.orvane.FDE.security.disable"_qs);
        QCOMPARE(events.at(1).payload.value(u"com.orvane.message.result"_qs), u"success"_qs);
    }
};

QTEST_MAIN(TestZVFSController)
#include "tst_ZVFSController.moc"
