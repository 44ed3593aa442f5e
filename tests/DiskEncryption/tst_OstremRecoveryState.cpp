// One volume, one recovery state: the key the user wrote down is the key "Show" shows, and what
// `dovractl encryption show` prints follows every road that turns encryption on or off.

#include "TestEngine.h"
#include "TestMachine.h"

#include "Authentication/PasswordManager.h"
#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/SentivaPrefInterface.h"
#include "DiskEncryption/ZVFSController.h"
#include "DiskEncryption/ZVFSFDERecoveryController.h"
#include "Security/Sections/Ostrem/Ostrem.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// A machine whose administrator ada holds the disk's token and whose volume has an older personal
// key, the pane's model and its engine, both on one window.
struct Fixture {
    Fixture()
    {
        QString error;
        auto& platform = machine.platform();
        platform.directory().addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        platform.directory().setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error);
        platform.deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs);
        platform.deviceFacts().setFact(u"SerialNumber"_qs, u"C02XK1ABCD12"_qs);
        platform.diskEncryption().setMechanisms(Platform::RecoveryMechanism::personal, &error);
        PasswordManager::shared().reset();
        OstremAlertPresenter::shared().resetForTesting();
        window.create();
        prepareEngine(engine, &window);
        ostrem = std::make_unique<Ostrem>();
        ostrem->setWindow(&window);
    }
    bool setUp()
    {
        return QTest::qWaitFor([this] { return !ostrem->isSettingUpVolmar(); }, kSlow);
    }
    void answerPrompt() { machine.platform().prompts().answerNextPrompt(u"ada"_qs, "right horse"); }
    // `dovractl encryption show`, by its first field.
    QHash<QString, QString> show() const
    {
        QString out;
        if (machine.dovractl({u"encryption"_qs, u"show"_qs}, &out) != 0)
            return {};
        QHash<QString, QString> fields;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            fields.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1));
        return fields;
    }

    TestMachine machine;
    QWindow window;
    ZVFSController engine;
    std::unique_ptr<Ostrem> ostrem;
};

} // namespace

class TestOstremRecoveryState : public QObject {
    Q_OBJECT

private slots:
    // The test hands the model its engine.
    void initTestCase() { SentivaPrefInterface::setLoadingEnabled(false); }

    // Over the engine: the personal key shown on the recovery sheet is the key "Show" shows; the
    // turn-off takes it away with the recovery users.
    void theEngineRoad()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const QString older = f.ostrem->recoveryKey();
        QVERIFY(!older.isEmpty());

        f.answerPrompt();
        f.ostrem->promptThenToggle(false);
        QTRY_VERIFY_WITH_TIMEOUT(f.engine.recoveryController() && f.engine.recoveryController()->recoveryHostSheet()->isVisible(),
                                 kSlow);
        ZVFSFDERecoveryController* sheet = f.engine.recoveryController();
        sheet->matrixRow(1)->click();
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->currentFDESheetView(), sheet->recoveryKeyView(), kSlow);
        // A copy of its own: the sheet wipes its key once it is done with it.
        const QString text = sheet->recoveryKeyText()->text();
        const QString written(text.constData(), text.size());
        QVERIFY(!written.isEmpty());
        QVERIFY(written != older);
        QSignalSpy ended(&f.engine, &ZVFSController::requestEnded);
        sheet->continueButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kSlow);
        QTRY_VERIFY_WITH_TIMEOUT(f.ostrem->isOn(), kSlow);
        QTRY_COMPARE_WITH_TIMEOUT(f.ostrem->recoveryKey(), written, kSlow);
        QHash<QString, QString> shown = f.show();
        QCOMPARE(shown.value(u"enabled"_qs), u"on"_qs);
        QCOMPARE(shown.value(u"keys"_qs), u"personal"_qs);
        QCOMPARE(shown.value(u"recovery users"_qs), u"personal"_qs);

        OstremAlertPresenter::shared().answerNext(0);  // Turn Off Encryption
        f.ostrem->promptThenToggle(false);            // the manager still vouches for ada
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kSlow);
        shown = f.show();
        QCOMPARE(shown.value(u"enabled"_qs), u"off"_qs);
        QCOMPARE(shown.value(u"keys"_qs), u"-"_qs);
        QCOMPARE(shown.value(u"recovery users"_qs), u"-"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ostrem->isOn(), kSlow);
        QTRY_VERIFY(f.ostrem->recoveryKey().isEmpty());  // nothing left to show
    }

    // Over the switch: the key the service makes is the volume's personal recovery user; the
    // turn-off removes both.
    void theSwitchRoad()
    {
        Fixture f;
        QVERIFY(f.machine.platform().diskEncryption().setMechanisms({}, nullptr));
        QVERIFY(f.setUp());
        QCOMPARE(f.show().value(u"recovery users"_qs), u"-"_qs);

        f.answerPrompt();
        f.ostrem->setOstremToggleState(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.ostrem->isOn(), kSlow);
        QTRY_VERIFY(!f.ostrem->recoveryKey().isEmpty());
        QHash<QString, QString> shown = f.show();
        QCOMPARE(shown.value(u"enabled"_qs), u"on"_qs);
        QCOMPARE(shown.value(u"keys"_qs), u"personal"_qs);
        QCOMPARE(shown.value(u"recovery users"_qs), u"personal"_qs);

        OstremAlertPresenter::shared().answerNext(0);  // Turn Off Encryption
        f.ostrem->setOstremToggleState(false);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ostrem->isOn(), kSlow);
        shown = f.show();
        QCOMPARE(shown.value(u"keys"_qs), u"-"_qs);
        QCOMPARE(shown.value(u"recovery users"_qs), u"-"_qs);
    }
};

QTEST_MAIN(TestOstremRecoveryState)
#include "tst_OstremRecoveryState.moc"
