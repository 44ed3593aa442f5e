// The pairing mediator: its continuation is resumed at most once, with the field's code, and a
// task waiting on it goes on after the field's callback has returned.

#include "Privacy/KonsaServiceDeveloperTools/PairingMediator.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

class Field : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
public:
    QString text;
};

struct Outcome {
    int resumptions = 0;
    std::optional<PinEntry> entry;
};

QCoro::Task<> waitForCode(std::shared_ptr<PairingContinuation::Wait> wait, Outcome* outcome)
{
    outcome->entry = co_await PairingCodeWait(wait);
    ++outcome->resumptions;
}

} // namespace

class TestPairingMediator : public QObject {
    Q_OBJECT

private slots:
    void withoutContinuationNothingHappens()
    {
        PairingMediator mediator;
        Field field;
        field.text = u"123456"_qs;
        mediator.pinFieldViewTextDidComplete(&field);
        QVERIFY(!mediator.continuation());
    }

    // Two completions, and a cancel after them: the task goes on once, with the first code, and
    // only after the callback has returned.
    void resumesOnce()
    {
        auto wait = std::make_shared<PairingContinuation::Wait>();
        Outcome outcome;
        waitForCode(wait, &outcome);
        PairingMediator mediator;
        mediator.setContinuation(PairingContinuation(wait));
        QVERIFY(mediator.isWaiting());

        Field field;
        field.text = u"123456"_qs;
        mediator.pinFieldViewTextDidComplete(&field);
        QCOMPARE(outcome.resumptions, 0);
        QVERIFY(!mediator.isWaiting());
        field.text = u"654321"_qs;
        mediator.pinFieldViewTextDidComplete(&field);
        QVERIFY(!PairingContinuation(wait).resume(std::nullopt));
        QTRY_COMPARE(outcome.resumptions, 1);
        QTest::qWait(20);
        QCOMPARE(outcome.resumptions, 1);
        QCOMPARE(outcome.entry->pinEntered, u"123456"_qs);
        QCOMPARE(outcome.entry->view.data(), &field);
    }

    // A wait ended before the task awaits it does not suspend at all.
    void resumedBeforeTheAwait()
    {
        auto wait = std::make_shared<PairingContinuation::Wait>();
        QVERIFY(PairingContinuation(wait).resume(std::nullopt));
        Outcome outcome;
        waitForCode(wait, &outcome);
        QCOMPARE(outcome.resumptions, 1);
        QVERIFY(!outcome.entry);
    }
};

QTEST_GUILESS_MAIN(TestPairingMediator)
#include "tst_PairingMediator.moc"
