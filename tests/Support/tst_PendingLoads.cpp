// The registry of pending loads: settled once the last load has ended and nothing began again in
// the same turn; loads named for the message of one that does not settle; the page element.

#include "QmlTestView.h"

#include "Platform/Look/PendingLoad.h"
#include "Support/PendingLoads.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

class TestPendingLoads : public QObject {
    Q_OBJECT

private slots:
    void init() { QTRY_VERIFY(PendingLoads::shared().settled()); }

    void settlesOneTurnAfterTheLastLoadEnds()
    {
        PendingLoads& loads = PendingLoads::shared();
        QSignalSpy changes(&loads, &PendingLoads::settledChanged);
        PendingLoads::Token first = loads.begin(u"first"_qs);
        QVERIFY(!loads.settled());
        PendingLoads::Token copy = first;  // one load, two holders
        first.reset();
        QCOMPARE(loads.pending(), QStringList{u"first"_qs});
        copy.reset();
        QVERIFY(!loads.settled());  // not within the turn in which it ended…
        PendingLoads::Token next = loads.begin(u"next"_qs);  // …where the next step may begin
        QTest::qWait(20);
        QVERIFY(!loads.settled());
        QCOMPARE(changes.count(), 1);
        next.reset();
        QTRY_VERIFY(loads.settled());
        QCOMPARE(changes.count(), 2);
        QVERIFY(loads.pending().isEmpty());
    }

    void namesEachLoadOnceWithItsCount()
    {
        PendingLoads& loads = PendingLoads::shared();
        const PendingLoads::Token a = loads.begin(u"records of Camera"_qs);
        const PendingLoads::Token b = loads.begin(u"records of Camera"_qs);
        const PendingLoads::Token c = loads.begin(u"Camera page"_qs);
        QCOMPARE(loads.pending(), (QStringList{u"Camera page"_qs, u"records of Camera (2)"_qs}));
    }

    void aLoadMayEndOnAnotherThread()
    {
        PendingLoads::Token token = PendingLoads::shared().begin(u"background"_qs);
        QFuture<void> done = QtConcurrent::run([token = std::exchange(token, {})]() mutable { token.reset(); });
        done.waitForFinished();
        QTRY_VERIFY(PendingLoads::shared().settled());
    }

    // A page holds a load while its element is active and alive.
    void pageElement()
    {
        QmlTestView view;
        QQmlComponent component(view.engine());
        component.setData("import QtQml\nimport Sentiva\nPendingLoad { what: \"Camera page\" }", QUrl());
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        QCOMPARE(PendingLoads::shared().pending(), QStringList{u"Camera page"_qs});
        page->setProperty("what", u"Microphone page"_qs);
        QCOMPARE(PendingLoads::shared().pending(), QStringList{u"Microphone page"_qs});
        page->setProperty("active", false);
        QTRY_VERIFY(PendingLoads::shared().settled());
        page->setProperty("active", true);
        QVERIFY(!PendingLoads::shared().settled());
        page.reset();
        QTRY_VERIFY(PendingLoads::shared().settled());
    }
};

QTEST_MAIN(TestPendingLoads)
#include "tst_PendingLoads.moc"
