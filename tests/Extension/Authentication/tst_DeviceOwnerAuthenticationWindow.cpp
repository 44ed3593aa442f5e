// The device owner's authentication period of a page: asked once, on the first appearance; open
// for 420 seconds of the platform clock from the success; final after a failure or the end.

#include "TestMachine.h"

#include "Authentication/DeviceOwnerAuthenticationWindow.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using State = DeviceOwnerAuthenticationWindow::State;

namespace {

const QByteArray kOwnerPassword = "owner horse";
// Checking a password is slow by design, and slower on a busy machine.
constexpr int kPasswordCheck = 60000;

struct Fixture {
    TestMachine machine;
    Fixture()
    {
        QString error;
        if (!machine.platform().directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error)
            || !machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs))
            qFatal("cannot make the owner: %s", qPrintable(error));
    }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
};

} // namespace

class TestDeviceOwnerAuthenticationWindow : public QObject {
    Q_OBJECT

private slots:
    void successOpensThePeriod()
    {
        Fixture f;
        DeviceOwnerAuthenticationWindow window;
        window.setReason(u"To export the report."_qs);
        QCOMPARE(window.state(), State::New);
        QVERIFY(!window.firstAuthShown());
        f.machine.advance(600s);  // nothing runs before the page appears

        f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        window.appear();
        QCOMPARE(window.state(), State::Asking);
        QVERIFY(window.firstAuthShown() && !window.authenticated());
        QTRY_VERIFY_WITH_TIMEOUT(window.authenticated(), kPasswordCheck);  // slow by design
        QCOMPARE(f.prompts().promptsBegun(), 1);

        f.machine.advance(419s);
        QVERIFY(window.authenticated());
        f.machine.advance(1s);
        QCOMPARE(window.state(), State::NotAuthenticated);
        f.machine.advance(420s);
        QCOMPARE(window.state(), State::NotAuthenticated);
        window.appear();  // shown again: nothing is asked
        QCOMPARE(window.state(), State::NotAuthenticated);
        QCOMPARE(f.prompts().promptsBegun(), 1);
    }

    // Any failure ends the asking for good; the same window asks nothing again.
    void failureIsFinal_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("wrongPasswordFirst");
        QTest::addColumn<int>("prompts");
        QTest::newRow("cancelled") << true << false << 1;
        QTest::newRow("wrong password, then cancelled") << true << true << 1;
        QTest::newRow("no device owner") << false << false << 0;
    }
    void failureIsFinal()
    {
        QFETCH(bool, owner);
        QFETCH(bool, wrongPasswordFirst);
        Fixture f;
        if (!owner)
            QVERIFY(f.machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, QString()));
        DeviceOwnerAuthenticationWindow window;
        QSignalSpy changes(&window, &DeviceOwnerAuthenticationWindow::stateChanged);
        if (wrongPasswordFirst)
            f.prompts().answerNextPrompt(QString(), "wrong");
        if (owner)
            f.prompts().cancelNextPrompt();
        window.appear();
        QTRY_COMPARE_WITH_TIMEOUT(window.state(), State::NotAuthenticated, kPasswordCheck);
        QCOMPARE(changes.count(), 2);
        window.appear();
        f.machine.advance(840s);
        QTest::qWait(10);
        QCOMPARE(window.state(), State::NotAuthenticated);
        QTEST(f.prompts().promptsBegun(), "prompts");
    }

    // A page that went away while its owner was asked takes no answer.
    void answerAfterThePageWentIsDropped()
    {
        Fixture f;
        auto window = std::make_unique<DeviceOwnerAuthenticationWindow>();
        window->appear();
        QTRY_COMPARE(f.prompts().promptsBegun(), 1);
        window.reset();
        f.prompts().answerNextPrompt(QString(), kOwnerPassword);
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents();
    }
};

QTEST_MAIN(TestDeviceOwnerAuthenticationWindow)
#include "tst_DeviceOwnerAuthenticationWindow.moc"
