/*
 * Drives the shared alert queue through its public calls: alerts are enqueued, shown one at a time
 * in order, and leave by a button press or by a cancel with their id. No test relies on an alert
 * being up when enqueue() returns; each waits for it with QTRY before looking at texts or pressing
 * buttons. The manager is a single object shared by all the tests, so init() resets it before each
 * one, and each test also answers the alerts it showed.
 */
#include "Support/AlertManager.h"

#include <QSignalSpy>
#include <QTest>

class TestAlertManager : public QObject {
    Q_OBJECT

    AlertManager& manager() { return AlertManager::shared(); }

    // The id doubles as the title, so the title list tells which alerts are held. The action keeps
    // the bare pointer, so the counter must outlive the alert.
    static AlertDescription alert(const QString& id, int* primaryRuns = nullptr)
    {
        AlertDescription a;
        a.id = id;
        a.localizedTitle = id;
        if (primaryRuns)
            a.primaryAction = [primaryRuns] { ++*primaryRuns; };
        return a;
    }

private slots:
    void init() { manager().resetForTesting(); }

    void duplicateIdIsIgnoredUntilAnswered()
    {
        int runs = 0;
        manager().enqueue(alert(u"QUIT"_qs, &runs));
        manager().enqueue(alert(u"QUIT"_qs, &runs));
        QTRY_VERIFY(manager().hasAlert());
        QCOMPARE(manager().alertTitleList(), QStringList{u"QUIT"_qs});
        manager().enqueue(alert(u"QUIT"_qs, &runs));  // on screen: still ignored
        manager().pressPrimary();
        QCOMPARE(runs, 1);
        QVERIFY(!manager().hasAlert());
        // Time for a duplicate that was queued by mistake to come up; an immediate check alone
        // would miss it.
        QTest::qWait(20);
        QVERIFY(!manager().hasAlert());
        QVERIFY(manager().alertTitleList().isEmpty());

        manager().enqueue(alert(u"QUIT"_qs, &runs));  // answered: shown again
        QTRY_VERIFY(manager().hasAlert());
        manager().pressCancel();
        // Cancelling leaves the primary action alone: the count stays at 1 from the first answer.
        QCOMPARE(runs, 1);
    }

    void alertsShowOneAfterAnother()
    {
        manager().enqueue(alert(u"first"_qs));
        manager().enqueue(alert(u"second"_qs));
        QTRY_COMPARE(manager().alertId(), u"first"_qs);
        // The second alert is already waiting, and must not push out the first before that is
        // answered.
        QTest::qWait(20);
        QCOMPARE(manager().alertId(), u"first"_qs);
        manager().pressCancel();
        QTRY_COMPARE(manager().alertId(), u"second"_qs);
        manager().pressCancel();
        QVERIFY(manager().alertTitleList().isEmpty());
    }

    void presentation_data()
    {
        QTest::addColumn<bool>("withPrimaryTitle");
        QTest::addColumn<bool>("standardCancel");
        QTest::newRow("quit prompt") << false << false;
        QTest::newRow("own primary button") << true << true;
    }

    void presentation()
    {
        QFETCH(bool, withPrimaryTitle);
        QFETCH(bool, standardCancel);
        AlertDescription a;
        a.id = u"a"_qs;
        // Without a primary title the buttons fall back to the quit prompt's texts, and cancel is
        // then not the standard button.
        if (withPrimaryTitle)
            a.primaryButtonTitle = u"TURN_OFF"_qs;
        manager().enqueue(a);
        QTRY_VERIFY(manager().hasAlert());
        QCOMPARE(manager().title(), QString());  // neither title nor localized title
        QCOMPARE(manager().cancelIsStandardButton(), standardCancel);
        if (withPrimaryTitle) {
            QCOMPARE(manager().primaryButtonText(), u"TURN_OFF"_qs);  // no catalogue entry: the key
        } else {
            QCOMPARE(manager().primaryButtonText(), qtTrId("QUIT_APP"));
            QCOMPARE(manager().cancelButtonText(), qtTrId("QUIT_LATER"));
        }
        manager().pressCancel();
    }

    void localizedTitleIsShownAsIs()
    {
        AlertDescription a;
        a.id = u"t"_qs;
        a.localizedTitle = u"CAMERA"_qs;
        manager().enqueue(a);
        QTRY_VERIFY(manager().hasAlert());
        // Unlike a button title, which is looked up as a key, this text is taken to be translated
        // already.
        QCOMPARE(manager().title(), u"CAMERA"_qs);
        manager().pressCancel();
    }

    void cancelledAlertFinishesUnseen()
    {
        manager().enqueue(alert(u"shown"_qs));
        manager().enqueue(alert(u"cancelled"_qs));
        manager().enqueue(alert(u"third"_qs));
        // Cancelled while still queued, and true says it was found. The alert after "shown" is
        // therefore "third".
        QVERIFY(manager().cancel(u"cancelled"_qs));
        QTRY_COMPARE(manager().alertId(), u"shown"_qs);
        manager().pressCancel();
        QTRY_COMPARE(manager().alertId(), u"third"_qs);
        QCOMPARE(manager().alertTitleList(), QStringList{u"third"_qs});
        manager().pressCancel();
    }

    void enqueueFromAnotherThread()
    {
        QThread* worker = QThread::create([this] { manager().enqueue(alert(u"from worker"_qs)); });
        worker->start();
        // The main thread blocks here and runs no events, so enqueue() has to return without
        // waiting for it. The alert itself can come up only afterwards, in the QTRY below.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(manager().alertId(), u"from worker"_qs);
        manager().pressCancel();
    }
};

QTEST_MAIN(TestAlertManager)
#include "tst_AlertManager.moc"
