/*
 * Drives the fake volume's encryption and decryption through their whole course and checks when
 * the switch that turns the simulation on takes effect. Settings and results share one store, the
 * defaults under FakeVolmarZVFS::kDomain: a test writes keys there, calls the fake, then reads
 * back what it stored. Time moves only when a test advances the machine's clock, so no conversion
 * is waited for in real time. Each test builds its TestMachine first, before it touches the
 * defaults or the fake.
 */
#include "TestMachine.h"

#include "DiskEncryption/FakeVolmarZVFS.h"
#include "DiskEncryption/QAFDEDirector.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"

#include <QTest>

using namespace std::chrono_literals;
using Volume = Platform::DiskManagementVolume;

namespace {

const Platform::DiskReference kDisk{u"vol0.1"_qs, u"/"_qs};

void setQA(const QString& key, const QVariant& value)
{
    Platform::defaults().setValue(FakeVolmarZVFS::kDomain, key, value);
}

// A key that was never written comes back as an invalid QVariant, which tells "not stored" from a
// stored false or 0.
QVariant qa(const QString& key)
{
    return Platform::defaults().value(FakeVolmarZVFS::kDomain, key);
}

// Folds the status and the percentage into one number: the percentage when the call returns 0,
// otherwise the status itself, such as noConversionRunning. A result of -1 can mean that the call
// succeeded without filling in a percentage.
int progressOf(FakeVolmarZVFS& fake)
{
    int percent = -1;
    const int result = fake.progress(kDisk, &percent);
    return result == 0 ? percent : result;
}

} // namespace

class TestFakeVolmarZVFS : public QObject {
    Q_OBJECT

private slots:
    // A conversion of n ticks reports its progress each tick and ends on tick n + 1.
    void aTimedConversionCountsDownItsTicks()
    {
        TestMachine machine;
        setQA(u"timer"_qs, 3);
        FakeVolmarZVFS fake(nullptr);
        QCOMPARE(progressOf(fake), int(Volume::noConversionRunning));
        QCOMPARE(fake.startEncrypting(kDisk, QString(), QByteArray(), {}, {}), 0);
        QCOMPARE(qa(u"isOstremEnabled"_qs), QVariant(true));
        QCOMPARE(qa(u"cryptoMigrationType"_qs).toInt(), 2);
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 2);
        QCOMPARE(progressOf(fake), 0);
        // No tick has passed yet, so the time left equals the whole timer, 3.
        double remaining = 0;
        fake.timeRemaining(kDisk, &remaining);
        QCOMPARE(remaining, 3.0);
        // One tick per second, with the fraction cut off rather than rounded: 1 of 3 gives 33, 2
        // of 3 gives 66, 3 of 3 gives 100.
        for (int expected : {33, 66, 100}) {
            machine.advance(1s);
            QCOMPARE(progressOf(fake), expected);
        }
        // Reaching 100 does not end the conversion: the state stays 2 until one more tick turns it
        // to 3.
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 2);
        machine.advance(1s);
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 3);
        QCOMPARE(progressOf(fake), int(Volume::noConversionRunning));
        QCOMPARE(qa(u"isOstremEnabled"_qs), QVariant(true));

        // The same outcome has to be visible through the fake's own queries, not just in the
        // stored keys.
        bool encrypted = false;
        quint8 type = 0, state = 0;
        QCOMPARE(fake.encryptionState(kDisk, &encrypted), 0);
        QVERIFY(encrypted);
        QCOMPARE(fake.conversionState(kDisk, &type, &state, nullptr), 0);
        QCOMPARE(int(type), 2);
        QCOMPARE(int(state), 3);
    }

    // With a timer of 1, the first second completes the only tick and the second one ends the
    // conversion. The volume counts as encrypted until that end, whereas a timed encryption sets
    // the flag as soon as it starts.
    void aTimedDecryptionTurnsEncryptionOffAtTheEnd()
    {
        TestMachine machine;
        setQA(u"timer"_qs, 1);
        setQA(u"isOstremEnabled"_qs, true);
        FakeVolmarZVFS fake(nullptr);
        QCOMPARE(fake.startDecrypting(kDisk, {}), 0);
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 2);
        machine.advance(1s);
        QCOMPARE(qa(u"isOstremEnabled"_qs), QVariant(true));
        machine.advance(1s);
        QCOMPARE(qa(u"isOstremEnabled"_qs), QVariant(false));
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 3);
    }

    // Without a timer: encrypting is done five seconds of the platform clock later, decrypting at once.
    void withoutATimerConversionsEndAtOnceOrAfterFiveSeconds()
    {
        TestMachine machine;
        FakeVolmarZVFS fake(nullptr);
        QCOMPARE(fake.startEncrypting(kDisk, QString(), QByteArray(), {}, {}), 0);
        // Without a timer no running state is stored: the key stays absent until the five seconds
        // are up (4900 ms + 100 ms), then goes straight to 3.
        QVERIFY(!qa(u"cryptoMigrationState"_qs).isValid());
        machine.advance(4900ms);
        QVERIFY(!qa(u"cryptoMigrationState"_qs).isValid());
        machine.advance(100ms);
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 3);

        // The clock is not advanced between this call and the checks, so the decryption must be
        // finished when the call returns.
        QCOMPARE(fake.startDecrypting(kDisk, {}), 0);
        QCOMPARE(qa(u"isOstremEnabled"_qs), QVariant(false));
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 3);
        QCOMPARE(progressOf(fake), int(Volume::noConversionRunning));
    }

    // Nothing is started here: the stored state 2 alone makes a newly built fake take up the
    // conversion. It begins at 0 percent with the full timer, so 2 ticks and the closing one end
    // it after 3 seconds.
    void aRunningConversionSurvivesARelaunch()
    {
        TestMachine machine;
        setQA(u"timer"_qs, 2);
        setQA(u"cryptoMigrationState"_qs, 2);
        FakeVolmarZVFS fake(nullptr);
        QCOMPARE(progressOf(fake), 0);
        machine.advance(3s);
        QCOMPARE(qa(u"cryptoMigrationState"_qs).toInt(), 3);
    }

    void theSimulationNeedsAnInternalBuild_data()
    {
        // A QVariant rather than a bool, so that the last row can stand for a key that is absent.
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<QString>("internalPolicies");
        QTest::addColumn<bool>("on");
        QTest::newRow("enabled, internal") << QVariant(true) << u"com.orvane.zemvar"_qs << true;
        QTest::newRow("enabled, not internal") << QVariant(true) << QString() << false;
        QTest::newRow("enabled, another identifier") << QVariant(true) << u"com.orvane.other"_qs << false;
        QTest::newRow("not enabled, internal") << QVariant(false) << u"com.orvane.zemvar"_qs << false;
        QTest::newRow("absent, internal") << QVariant() << u"com.orvane.zemvar"_qs << false;
    }
    void theSimulationNeedsAnInternalBuild()
    {
        QFETCH(QVariant, enabled);
        QFETCH(QString, internalPolicies);
        QFETCH(bool, on);
        TestMachine machine;
        // An invalid value is not written at all, which leaves the key missing for the "absent"
        // row.
        if (enabled.isValid())
            setQA(u"enabled"_qs, enabled);
        if (!internalPolicies.isEmpty())
            QCOMPARE(machine.dovractl({u"device"_qs, u"set"_qs, u"InternalPolicies"_qs, internalPolicies}), 0);
        QCOMPARE(QAFDEDirector::isSimulationOn(), on);
    }
};

QTEST_MAIN(TestFakeVolmarZVFS)
#include "tst_FakeVolmarZVFS.moc"
