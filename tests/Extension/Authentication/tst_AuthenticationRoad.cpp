/*
 * Sends authorization requests through the window dispatch and the simulated platform's prompt,
 * and checks what comes back to the action's callback. A test scripts the prompt's answer with
 * Fixture, registers the host of a View, calls send(), then runs the event loop until the shared
 * Received record has been filled in. The dispatch is one object for the whole process, so hosts
 * registered by one test would still be seen by the next, and init() insists on an empty list.
 * Requests refused for want of a window are covered too, as is a host declared in QML.
 */
#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/Authentication.h"
#include "Authentication/AuthenticationWindowDispatch.h"
#include "Authentication/AuthenticationWindowHost.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using Platform::AdministrationLibrary;

namespace {

// What an authorized action received, and how often it ran.
struct Received {
    // A count and not a flag, so that a second answer to the same request shows up as 2.
    int calls = 0;
    std::shared_ptr<Platform::Authorization> authorization;
    std::optional<Platform::Error> error;
    QWindow* window = nullptr;
};

// The callback shares ownership of the record, so an answer that comes after the test has dropped
// it still has somewhere to go. It does not wait for the answer: callers watch calls.
std::shared_ptr<Received> send()
{
    auto received = std::make_shared<Received>();
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [received](auto authorization, auto error, QWindow* window) {
            ++received->calls;
            received->authorization = authorization;
            received->error = error;
            received->window = window;
        });
    return received;
}

// A view on screen: a window with an item that holds the view's host.
struct View {
    // Declared before the item, so destroyed after it: the item never outlives the window it was
    // placed in.
    QQuickWindow window;
    QQuickItem item;
    AuthenticationWindowHost* host;
    // With inWindow false the item is in no window, so its host has none to offer. This makes the
    // "windowless" case.
    explicit View(bool inWindow = true) : host(new AuthenticationWindowHost(&item))
    {
        if (inWindow) {
            item.setParentItem(window.contentItem());
            // Creates the native window without showing it.
            window.create();
        }
    }
};

// One machine with an administrator and a standard user and the pane's four rights.
struct Fixture {
    TestMachine machine;
    Fixture()
    {
        QString error;
        machine.platform().directory().addUser(u"ada"_qs, QString(), "right horse", true, &error);
        machine.platform().directory().addUser(u"stan"_qs, QString(), "standard pw", false, &error);
        // registrationOrder later asks the returned authorization for one of these rights,
        // system.preferences.security.
        Platform::administration().createSharedConfiguration(
            0, {u"system.preferences"_qs, u"system.preferences.security"_qs, u"com.orvane.Volmar.reserveKEK"_qs,
                u"system.services.directory.configure"_qs});
    }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
};

} // namespace

class TestAuthenticationRoad : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. registrationOrder ends with
    // a host still registered, so this also relies on a host leaving the list when it is
    // destroyed.
    void init() { QVERIFY(AuthenticationWindowDispatch::shared().responderList().isEmpty()); }

    void registrationOrder()
    {
        Fixture fixture;
        auto& dispatch = AuthenticationWindowDispatch::shared();
        View a, b;
        LogCapture log;
        a.host->registerHost();
        // Registering again adds no second entry but is logged again: the list stays {a} while the
        // count of log lines is 2.
        a.host->registerHost();
        QCOMPARE(dispatch.responderList(), QList<QUuid>{a.host->id()});
        QCOMPARE(log.count(AuthenticationWindowDispatch::describe(a.host->id())), 2);
        b.host->registerHost();
        QCOMPARE(dispatch.responderList(), (QList<QUuid>{a.host->id(), b.host->id()}));

        // The most recent host runs the action, once, on its window.
        fixture.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        // The prompt's answer is queued before the request goes out; a prompt that finds none
        // queued stays up as a dialog.
        auto received = send();
        // Checking a password takes time, hence the long limit; the wait ends as soon as the
        // answer is in.
        QTRY_VERIFY_WITH_TIMEOUT(received->calls == 1, 30000);
        QCOMPARE(received->window, &b.window);
        QVERIFY(!received->error);
        QVERIFY(received->authorization->hasRight(u"system.preferences.security"_qs));
        QCOMPARE(fixture.prompts().promptsBegun(), 1);

        // Gone from screen: the one before it runs actions again.
        b.host->unregisterHost();
        fixture.prompts().answerNextPrompt(u"ada"_qs, "right horse");
        // A new record, so calls starts from 0 again and the wait below cannot be satisfied by the
        // first answer.
        received = send();
        QTRY_VERIFY_WITH_TIMEOUT(received->calls == 1, 30000);
        QCOMPARE(received->window, &a.window);

        // Taking away a host that was never registered must leave the others alone: the list is
        // still {a}.
        View never;
        never.host->unregisterHost();
        QCOMPARE(dispatch.responderList(), QList<QUuid>{a.host->id()});
        // Leaves time for a stray second answer, which would raise calls to 2.
        QTest::qWait(50);
        QCOMPARE(received->calls, 1);
    }

    // Every action is answered exactly once, with the authorization or with an error.
    void everyActionIsAnsweredOnce_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        // The beginning of a critical log line the request must produce; an empty one skips that
        // check.
        QTest::addColumn<QString>("logLine");
        // The domain tells who refused: the administration library, or Authentication itself when
        // there is no window to ask over.
        const QString admin = QString::fromLatin1(AdministrationLibrary::errorDomain);
        const QString ours = QString::fromLatin1(Authentication::AuthenticationError::domain);
        QTest::newRow("wrong password") << u"wrong"_qs << admin << int(AdministrationLibrary::denied) << QString();
        QTest::newRow("standard user") << u"standard"_qs << admin << int(AdministrationLibrary::denied) << QString();
        QTest::newRow("cancelled") << u"cancel"_qs << admin << int(AdministrationLibrary::cancelled) << QString();
        QTest::newRow("prompt already shown")
            << u"shown"_qs << admin << int(AdministrationLibrary::promptAlreadyShown)
            << u"Authentication error as it's already being shown: "_qs;
        QTest::newRow("no host registered") << u"unregistered"_qs << ours
                                            << int(Authentication::AuthenticationError::noWindow) << QString();
        QTest::newRow("last host has no window") << u"windowless"_qs << ours
                                                 << int(Authentication::AuthenticationError::noWindow)
                                                 << u"Missing window!"_qs;
    }
    void everyActionIsAnsweredOnce()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, logLine);
        Fixture fixture;
        View view;
        View windowless(false);
        if (scenario != u"unregistered"_qs)
            view.host->registerHost();
        // Registered after the good host, so the list is {view, windowless}. The last one is used
        // and there is no falling back to the view's window: the request ends with noWindow.
        if (scenario == u"windowless"_qs)
            windowless.host->registerHost();
        // Set only in the "shown" row, where it belongs to the first request, whose prompt keeps
        // the second from showing.
        std::shared_ptr<Received> showing;
        if (scenario == u"wrong"_qs)
            fixture.prompts().answerNextPrompt(u"ada"_qs, "wrong horse");
        else if (scenario == u"standard"_qs)
            fixture.prompts().answerNextPrompt(u"stan"_qs, "standard pw");
        else if (scenario == u"cancel"_qs)
            fixture.prompts().cancelNextPrompt();
        else if (scenario == u"shown"_qs)
            showing = send();  // no scripted answer: a real dialog stays up over the window

        // Starts after the first request of the "shown" row was sent, so that what was logged
        // during that call does not count for the second.
        LogCapture log;
        const auto received = send();
        // Waits for more than 0 and not for exactly 1: a double answer then fails at once in the
        // comparison below instead of running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(received->calls > 0, 30000);
        QTest::qWait(20);
        QCOMPARE(received->calls, 1);
        QVERIFY(!received->authorization);
        QVERIFY(received->error);
        QCOMPARE(received->error->domain, domain);
        QCOMPARE(received->error->code, code);
        if (!logLine.isEmpty()) {
            // Kept in a local so that begin() and end() belong to the same list.
            const auto lines = log.entries();
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const auto& e) { return e.type == QtCriticalMsg && e.message.startsWith(logLine); }),
                     qPrintable(log.messages().join(u'\n')));
        }
        if (showing) {
            // The first request still ends normally once its prompt is answered.
            QVERIFY(fixture.prompts().dialog(&view.window));
            // Refusing the second request must not have answered the first one.
            QCOMPARE(showing->calls, 0);
            // Queued while the dialog is already up, so the answer has to reach the open prompt
            // and not just a later one.
            fixture.prompts().answerNextPrompt(u"ada"_qs, "right horse");
            QTRY_VERIFY_WITH_TIMEOUT(showing->calls == 1, 30000);
            QVERIFY(showing->authorization);
        }
    }

    void staticCallWithoutWindowAndEmptyAnswers()
    {
        LogCapture log;
        int calls = 0;
        std::optional<Platform::Error> error;
        std::shared_ptr<Platform::Authorization> authorization;
        // Captures the locals by reference, so it must not be called after this function returns;
        // the calls below are expected to answer before they return.
        auto completion = [&](auto a, auto e) {
            ++calls;
            authorization = a;
            error = e;
        };
        Authentication::perform(nullptr, completion);
        QCOMPARE(calls, 1);  // at once
        QVERIFY(!authorization);
        QCOMPARE(*error, Authentication::AuthenticationError::noWindowError(u"Missing window!"_qs));
        QVERIFY(log.contains(u"Missing window!"_qs, QtCriticalMsg));

        // An answer with neither an authorization nor an error must not pass as authorized.
        Authentication::deliver(completion, nullptr, std::nullopt);
        QCOMPARE(calls, 2);
        QCOMPARE(error->code, int(Authentication::AuthenticationError::noAuthorization));
        // Any other answer passes unchanged.
        const Platform::Error other{u"X"_qs, -7, u"other"_qs};
        Authentication::deliver(completion, nullptr, other);
        QCOMPARE(*error, other);
    }

    // A view written in QML: the dialog appears over the view's window and the action gets the
    // authorization; the view going away unregisters its host.
    void hostInAQmlView()
    {
        Fixture fixture;
        QmlTestView view;
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Sentiva
            Item {
                AuthenticationWindowHost { id: host; objectName: "host" }
                Component.onCompleted: host.registerHost()
                Component.onDestruction: host.unregisterHost()
            })",
                          QUrl(u"qrc:/test/View.qml"_qs));
        // Owned here so that root.reset() can destroy the view at a chosen moment and run its
        // onDestruction handler. Declared after the view, it is also destroyed before the view's
        // engine when a check returns early.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(root.get());
        // Sets the visual parent only: the item joins the window's scene while root keeps owning
        // it.
        item->setParentItem(view.window()->contentItem());
        view.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.window()));
        auto* host = root->findChild<AuthenticationWindowHost*>(u"host"_qs);
        QVERIFY(host);
        // The host registered itself in onCompleted, during create(), when the item had no window
        // yet. The action still receives the view's window below, so the window has to be found
        // after registration.
        QCOMPARE(AuthenticationWindowDispatch::shared().responderList(), QList<QUuid>{host->id()});

        const auto received = send();
        Simulated::SimulatedPasswordDialog* dialog = nullptr;
        // The assignment sits inside the condition so that each retry looks the dialog up again.
        // No answer was queued, so the fields are filled in by hand.
        QTRY_VERIFY((dialog = fixture.prompts().dialog(view.window())));
        // The transient parent is what ties the dialog to the view's window.
        QCOMPARE(dialog->windowHandle()->transientParent(), view.window());
        dialog->findChild<QLineEdit*>(u"userNameField"_qs)->setText(u"ada"_qs);
        dialog->findChild<QLineEdit*>(u"passwordField"_qs)->setText(u"right horse"_qs);
        dialog->findChild<QPushButton*>(u"okButton"_qs)->click();
        QTRY_VERIFY_WITH_TIMEOUT(received->calls == 1, 30000);
        QCOMPARE(received->window, view.window());
        QVERIFY(received->authorization && !received->error);

        root.reset();
        QVERIFY(AuthenticationWindowDispatch::shared().responderList().isEmpty());
    }
};

QTEST_MAIN(TestAuthenticationRoad)
#include "tst_AuthenticationRoad.moc"
