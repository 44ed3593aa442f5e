// The disk-encryption page's own dialogs, as drawn: the switch keeps the user's value while any
// dialog of its road is up and until the road ends; the Widgets alerts draw Cancel before the
// default button; a page shown before the engine has woken says nothing of a missing engine.

#include "LogCapture.h"
#include "QmlTestView.h"

#include "Authentication/PasswordManager.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/ZVFSController.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "Security/Sections/Ostrem/OstremSectionState.h"

#include "TestMachine.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;
using Call = Simulated::SimulatedDiskEncryptionService::Call;

namespace {

constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers
const QByteArray kPassword = "right horse";

// The switch page on a machine with an administrator (ada, also the device owner), its engine
// the pane's own, woken as the model sets up.
struct Page {
    explicit Page(const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
    {
        QString error;
        auto& platform = machine.platform();
        platform.directory().addUser(u"ada"_qs, u"Ada Lee"_qs, kPassword, true, &error);
        platform.deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs);
        platform.featureFlags().setEnabled(u"Onvella"_qs, u"ostrem_by_default"_qs, true);
        if (prepare)
            prepare(platform);
        PasswordManager::shared().reset();
        OstremAlertPresenter::shared().resetForTesting();
        ostrem = std::make_unique<Ostrem>();
        view.load(u"Extension/Security/Sections/Ostrem/OstremSection.qml"_qs,
                  {{u"model"_qs, QVariant::fromValue<QObject*>(ostrem.get())}});
    }
    ~Page()
    {
        for (QMessageBox* box : alerts())
            box->reject();
        QThreadPool::globalInstance()->waitForDone();
    }
    bool settle() const
    {
        const auto* state = view.root() ? view.root()->findChild<OstremSectionState*>() : nullptr;
        return QTest::qWaitFor([&] { return !ostrem->isSettingUpVolmar() && state && state->evaluated(); }, kSlow);
    }
    QQuickItem* toggle() const { return view.find(u"Ostrem_Toggle"_qs); }
    bool shows() const { return toggle()->property("checked").toBool(); }
    // The disk-encryption alerts on screen.
    static QList<QMessageBox*> alerts()
    {
        QList<QMessageBox*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->objectName() == u"OstremAlert")
                shown.append(box);
        return shown;
    }
    static QAbstractButton* button(const QString& title)
    {
        const QList<QMessageBox*> shown = alerts();
        return shown.isEmpty() ? nullptr : shown.first()->findChild<QAbstractButton*>(title);
    }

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

// Where the button is drawn from, on screen.
int drawnX(const QWidget* widget)
{
    return widget->mapToGlobal(QPoint(0, 0)).x();
}

} // namespace

class TestOstremDialogs : public QObject {
    Q_OBJECT

private slots:
    // Under the turn-off question and the users-without-password alert a status reading leaves
    // the switch as the user set it; after "Turn Off Encryption" it shows off until the turn-off
    // has ended; Cancel, or Escape, puts it back to what is stored. The question draws Cancel
    // first.
    void theSwitchKeepsTheUsersValueUnderItsDialogs_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QStringList>("meanwhile");  // dovractl's arguments; empty: a status tick
        QTest::addColumn<QString>("answer");          // the button pressed
        QTest::newRow("turn-off question, a tick, Cancel") << true << QStringList() << u"Cancel"_qs;
        QTest::newRow("turn-off question, a change, Cancel")
            << true << QStringList{u"encryption"_qs, u"name"_qs, u"Work"_qs} << u"Cancel"_qs;
        QTest::newRow("turn-off question, a tick, Turn Off") << true << QStringList() << u"Turn Off Encryption"_qs;
        QTest::newRow("users without password, a change, Cancel")
            << false << QStringList{u"encryption"_qs, u"name"_qs, u"Work"_qs} << u"Cancel"_qs;
        // Escape answers as Cancel does.
        QTest::newRow("turn-off question, a tick, Escape") << true << QStringList() << u"Escape"_qs;
        QTest::newRow("users without password, a change, Escape")
            << false << QStringList{u"encryption"_qs, u"name"_qs, u"Work"_qs} << u"Escape"_qs;
    }
    void theSwitchKeepsTheUsersValueUnderItsDialogs()
    {
        QFETCH(bool, encrypted);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, answer);
        Page f([&](Simulated::SimulatedPlatform& p) {
            if (encrypted)
                encrypt(p);
            else {
                QString error;
                QVERIFY(p.directory().addUserWithoutPassword(u"x"_qs, QString(), false, &error));
            }
        });
        QVERIFY(f.settle());
        QTRY_COMPARE(f.shows(), encrypted);
        auto& controls = f.machine.platform().diskEncryption().controls();
        controls.hold(Call::disable);
        f.machine.platform().prompts().answerNextPrompt(u"ada"_qs, kPassword);
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
        QmlTestView::click(f.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(f.alerts().size(), 1, kSlow);
        QCOMPARE(f.shows(), !encrypted);

        QSignalSpy refreshed(f.ostrem.get(), &Ostrem::statusRefreshed);
        if (meanwhile.isEmpty())
            f.machine.advance(3s);
        else
            QCOMPARE(f.machine.dovractl(meanwhile), 0);
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() > 0, kSlow);
        QCOMPARE(f.shows(), !encrypted);

        QAbstractButton* cancel = f.button(u"Cancel"_qs);
        QVERIFY(cancel);
        if (encrypted) {
            QAbstractButton* turnOff = f.button(u"Turn Off Encryption"_qs);
            QVERIFY(turnOff);
            QVERIFY2(drawnX(cancel) + cancel->width() <= drawnX(turnOff),
                     qPrintable(u"Cancel at %1, Turn Off Encryption at %2"_qs.arg(drawnX(cancel)).arg(drawnX(turnOff))));
        }
        if (answer == u"Escape")
            QTest::keyClick(f.alerts().constFirst(), Qt::Key_Escape);
        else
            QTest::mouseClick(f.button(answer), Qt::LeftButton);
        QTRY_VERIFY(f.alerts().isEmpty());
        if (answer != u"Turn Off Encryption") {
            QTRY_COMPARE(f.shows(), encrypted);
            QCOMPARE(f.ostrem->isOn(), encrypted);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(controls.waiting(), 1, kSlow);
        f.machine.advance(3s);  // a tick while the turn-off runs
        QVERIFY(!QTest::qWaitFor([&] { return f.shows(); }, 500));
        controls.release(Call::disable);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ostrem->isOn(), kSlow);
        QVERIFY(!f.shows());
    }

    // The page comes before the engine has woken: nothing is said of a missing engine, and the
    // engine, once woken, has the page's window.
    void aPageBeforeTheEngineWakesSaysNothing()
    {
        LogCapture log;
        Page f;
        QVERIFY(f.settle());
        ZVFSController* engine = ZVFSController::sharedIfAwake();
        QVERIFY(engine);
        QTRY_COMPARE(engine->mainWindow(), static_cast<QWindow*>(f.view.window()));
        QVERIFY(!log.contains(u"gSharedZVFSController is nil"_qs));
    }
};

QTEST_MAIN(TestOstremDialogs)
#include "tst_OstremDialogs.moc"
