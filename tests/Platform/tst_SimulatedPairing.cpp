// The machine's pairing code and the uniform types of device model codes: the dovractl verbs,
// what they refuse, what the demo seeds, and what the pane's platform interface answers.

#include "TestMachine.h"

#include "Platform/Simulated/SimulatedUniformTypes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestSimulatedPairing : public QObject {
    Q_OBJECT

private slots:
    void pairingCode_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("taken");
        QTest::newRow("six digits") << u"000042"_qs << true;
        QTest::newRow("five") << u"12345"_qs << false;
        QTest::newRow("seven") << u"1234567"_qs << false;
        QTest::newRow("letters") << u"12345a"_qs << false;
        QTest::newRow("space") << u" 12345"_qs << false;
        QTest::newRow("other digits") << u"١٢٣٤٥٦"_qs << false;
    }
    // Exactly six ASCII digits are taken and printed back; anything else is refused on one line
    // and leaves the code as it was.
    void pairingCode()
    {
        QFETCH(QString, digits);
        QFETCH(bool, taken);
        TestMachine machine;
        QString out, err;
        QCOMPARE(machine.dovractl({u"pairing"_qs, u"code"_qs}, &out, &err), 1);  // none set yet
        QCOMPARE(machine.dovractl({u"pairing"_qs, u"code"_qs, u"111111"_qs}), 0);
        QCOMPARE(machine.dovractl({u"pairing"_qs, u"code"_qs, digits}, &out, &err), taken ? 0 : 1);
        if (!taken)
            QCOMPARE(err.trimmed().count(u'\n'), 0);
        QCOMPARE(machine.dovractl({u"pairing"_qs, u"code"_qs}, &out), 0);
        QCOMPARE(out, (taken ? digits : u"111111"_qs) + u"\n"_qs);
    }

    void uniformTypes()
    {
        TestMachine machine;
        auto& types = machine.platform().uniformTypes();
        QVERIFY(!types.typeForDeviceModelCode(u"Deskframe 7,2"_qs));
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"set"_qs, u"Deskframe 7,2"_qs, u"com.orvane.device.deskframe"_qs}), 0);
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"set"_qs, u"Old1,1"_qs, u"com.orvane.device.old"_qs}), 0);
        QCOMPARE(types.typeForDeviceModelCode(u"Deskframe 7,2"_qs), u"com.orvane.device.deskframe"_qs);
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"set"_qs, u"Old1,1"_qs, u"-"_qs}), 0);
        QVERIFY(!types.typeForDeviceModelCode(u"Old1,1"_qs));
        QString out;
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(out, u"Deskframe 7,2\tcom.orvane.device.deskframe\n"_qs);
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"set"_qs, u"Bad\nCode"_qs, u"com.x"_qs}), 1);
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"set"_qs, u"Deskframe 7,2"_qs}), 1);

        // A damaged table answers no type and is never written over.
        QFile file(machine.path() + u"/uniform-types.plist"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a property list");
        file.close();
        QVERIFY(!types.typeForDeviceModelCode(u"Deskframe 7,2"_qs));
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"set"_qs, u"New1,1"_qs, u"com.x"_qs}), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a property list"));
    }

    // The demo: both sample models have a type, and the code is six digits of its own.
    void demoSeed()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        QString out;
        QCOMPARE(machine.dovractl({u"pairing"_qs, u"code"_qs}, &out), 0);
        QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern(u"[0-9]{6}\n"_qs)).match(out).hasMatch());
        QCOMPARE(machine.dovractl({u"uniform-type"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(out.count(u'\n'), 2);
        QVERIFY(out.contains(u"Deskframe 7,2\t"_qs) && out.contains(u"Cubelet 3,1\t"_qs));
    }
};

QTEST_GUILESS_MAIN(TestSimulatedPairing)
#include "tst_SimulatedPairing.moc"
