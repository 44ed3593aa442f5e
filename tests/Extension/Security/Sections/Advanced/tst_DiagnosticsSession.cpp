// The diagnostics-session model: what each pair of statuses shows, the fault of the inconsistent
// pair, and what the button does; the section's restart alert as drawn.

#include "AlertLayout.h"
#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Security/Sections/Advanced/DiagnosticsSession.h"
#include "Platform/ActionLog.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDiagnosticsSessionService.h"

#include <QQuickItem>
#include <QTest>

namespace {
const QString kFault = u"sessionStatus is activeEnhancedLogging but enhancedLoggingStatus is unenrolled"_qs;
}

class TestDiagnosticsSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    void setState(int status, int enhanced) { QVERIFY(!machine->platform().diagnosticsSession().setState(status, enhanced)); }

private slots:
    void init() { machine = std::make_unique<TestMachine>(); }
    void cleanup() { machine.reset(); }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("enhanced");
        QTest::addColumn<QString>("shows");  // the keys' common stem; empty: nothing shown
        QTest::addColumn<bool>("fault");
        QTest::newRow("available") << 3 << 0 << u"ENHANCED_LOGGING_AVAILABLE"_qs << false;
        QTest::newRow("available, any logging") << 3 << 2 << u"ENHANCED_LOGGING_AVAILABLE"_qs << false;
        QTest::newRow("active") << 4 << 1 << u"ENHANCED_LOGGING_ACTIVE"_qs << false;
        QTest::newRow("to review") << 4 << 2 << u"ENHANCED_LOGGING_REVIEW"_qs << false;
        QTest::newRow("active but unenrolled") << 4 << 0 << QString() << true;
        QTest::newRow("active, unknown logging") << 4 << 7 << QString() << false;
        QTest::newRow("diagnostics mode") << 5 << 0 << u"DIAGNOSTICS_MODE"_qs << false;
        QTest::newRow("status 1") << 1 << 1 << QString() << false;
        QTest::newRow("status 2") << 2 << 0 << QString() << false;
    }
    void statuses()
    {
        QFETCH(int, status);
        QFETCH(int, enhanced);
        QFETCH(QString, shows);
        QFETCH(bool, fault);
        setState(status, enhanced);
        LogCapture log;
        DiagnosticsSession session;
        QTRY_VERIFY(session.answered());
        QCOMPARE(session.sessionStatus(), status);
        QCOMPARE(session.enhancedLoggingStatus(), enhanced);
        QCOMPARE(session.isDiagnosticsSectionVisible(), !shows.isEmpty());
        QCOMPARE(session.diagnosticsButtonKey(), shows.isEmpty() ? QString() : shows + u"_BUTTON"_qs);
        QCOMPARE(session.diagnosticsFootnoteKey(), shows.isEmpty() ? QString() : shows + u"_FOOTNOTE"_qs);
        // The fault is written at each evaluation that meets the inconsistent pair.
        session.isDiagnosticsSectionVisible();
        QCOMPARE(log.count(kFault), fault ? 2 : 0);
    }

    // The button opens the session's application for 3 and 4, asks for the restart alert for 5,
    // and does nothing otherwise; the alert's "RESTART" asks for the restart.
    void button_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("enhanced");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("available") << 3 << 0 << false << QStringList{u"open diagnostics application for session status 3"_qs};
        QTest::newRow("to review") << 4 << 2 << false << QStringList{u"open diagnostics application for session status 4"_qs};
        QTest::newRow("diagnostics mode") << 5 << 0 << true << QStringList();
        QTest::newRow("nothing") << 1 << 0 << false << QStringList();
    }
    void button()
    {
        QFETCH(int, status);
        QFETCH(int, enhanced);
        QFETCH(bool, alert);
        QFETCH(QStringList, actions);
        setState(status, enhanced);
        DiagnosticsSession session;
        QTRY_VERIFY(session.answered());
        QCOMPARE(session.pressButton(), alert);
        QCOMPARE(Platform::actions().recorded(), actions);
        if (alert) {
            session.restartIntoDiagnosticsMode();
            QCOMPARE(Platform::actions().recorded(), QStringList{u"restart into diagnostics mode"_qs});
        }
    }

    // In diagnostics mode the button asks with the restart alert, its body in line with its
    // title; "RESTART" asks for the restart.
    void restartAlert()
    {
        setState(5, 0);
        DiagnosticsSession session;
        QTRY_VERIFY(session.answered());
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Security/Sections/Advanced/DiagnosticsSessionSectionView.qml"_qs,
                          {{u"session"_qs, QVariant::fromValue<QObject*>(&session)}}));
        QTRY_VERIFY(view.find(u"DiagnosticsSessionButton"_qs)->isVisible());
        QmlTestView::click(view.find(u"DiagnosticsSessionButton"_qs));
        QObject* alert = view.root()->findChild<QObject*>(u"DiagnosticsModeRestartAlert"_qs);
        QTRY_VERIFY(alert->property("opened").toBool());
        QString why;
        QVERIFY2(bodyInLineWithTitle(alert, &why), qPrintable(why));
        QmlTestView::click(view.find(u"DiagnosticsModeRestart"_qs));
        QTRY_VERIFY(!alert->property("visible").toBool());
        QCOMPARE(Platform::actions().recorded(), QStringList{u"restart into diagnostics mode"_qs});
    }

    // A failed request is an answer like any other: its status is shown.
    void failedRequestIsAnAnswer()
    {
        setState(5, 0);
        machine->platform().diagnosticsSession().failNextRequest();
        DiagnosticsSession session;
        QTRY_VERIFY(session.answered());
        QCOMPARE(session.sessionStatus(), 0);
        QVERIFY(!session.isDiagnosticsSectionVisible());
    }
};

QTEST_MAIN(TestDiagnosticsSession)
#include "tst_DiagnosticsSession.moc"
