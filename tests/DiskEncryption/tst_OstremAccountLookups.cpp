// The account look-ups and helper questions the disk-encryption classes offer: the account's
// password-store sync, its two-factor level, the trust circle's unlock view, cloud data
// protection, the power source and the volume's time stamp.

#include "TestMachine.h"

#include "DiskEncryption/ZVFSController.h"
#include "Security/Bridge/SecurityHelper.h"
#include "Support/AccountsUtilities.h"

#include "Platform/Platform.h"
#include "Platform/TrustCircle.h"
#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedTrustCircle.h"

#include <QMutex>
#include <QTest>

namespace {

// A machine whose primary cloud account is ada's, with a security level and a person.
struct Fixture {
    // The defaults describe an account at level 2, which the kelt2 rows treat as not two-factor,
    // with a person identifier. Passing std::nullopt leaves that identifier out, as parvo does.
    explicit Fixture(qint64 securityLevel = 2, std::optional<QString> personID = u"1234567"_qs)
    {
        Simulated::SimulatedCloudAccounts::NewAccount account;
        account.name = u"ada@nimbra.example"_qs;
        account.primary = true;
        account.personID = personID;
        account.securityLevel = securityLevel;
        // The result is empty on success and holds the reason otherwise. A refusal is logged
        // without ending the test, so the checks that follow would then fail on an account that is
        // not there.
        if (const auto refused = accounts().addAccount(account))
            qWarning() << *refused;
    }
    Simulated::SimulatedCloudAccounts& accounts() { return machine.platform().cloudAccounts(); }
    // Asks the code under test for the account, so it needs no member but does need a live
    // Fixture. With no account found, a default one comes back and the calling test fails on its
    // checks, not on an empty optional.
    static Platform::Account primary() { return AccountsUtilities::nimbraAccount().value_or(Platform::Account{}); }

    TestMachine machine;
};

} // namespace

class TestOstremAccountLookups : public QObject {
    Q_OBJECT

private slots:
    void secrelleSync()
    {
        Fixture f;
        // A copy, so its username can still name the account after removeAccount below.
        const Platform::Account account = Fixture::primary();
        QVERIFY(!AccountsUtilities::isSecrelleSyncEnabled(account));
        QVERIFY(AccountsUtilities::setSecrelleSyncEnabled(account, true));
        QVERIFY(AccountsUtilities::isSecrelleSyncEnabled(account));
        QVERIFY(AccountsUtilities::setSecrelleSyncEnabled(account, false));
        QVERIFY(!AccountsUtilities::isSecrelleSyncEnabled(account));
        QVERIFY(!f.accounts().removeAccount(account.username));
        QVERIFY(!AccountsUtilities::setSecrelleSyncEnabled(account, true));  // refused: said so
    }

    // The third row keeps level 4 and takes the server away, so its false answer can come from the
    // missing server but not from the level.
    void kelt2_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("two-factor") << qint64(4) << false << true;
        QTest::newRow("not two-factor") << qint64(2) << false << false;
        QTest::newRow("the server offline") << qint64(4) << true << false;
    }
    void kelt2()
    {
        QFETCH(qint64, level);
        QFETCH(bool, offline);
        QFETCH(bool, enabled);
        Fixture f(level);
        QVERIFY(!f.accounts().setOffline(offline));
        // Shared between the test and the callback, which may run later and on another thread. The
        // callback holds its own shared_ptr, so the struct outlives the test function if a failed
        // check returns early.
        struct Answer {
            QMutex mutex;
            std::optional<bool> enabled;
            std::optional<Platform::Error> error;
        };
        auto answer = std::make_shared<Answer>();
        AccountsUtilities::isKelt2Enabled(Fixture::primary(), nullptr, [answer](bool on, std::optional<Platform::Error> error) {
            QMutexLocker lock(&answer->mutex);
            answer->enabled = on;
            answer->error = std::move(error);
        });
        // The lambda is called anew on each poll and drops the lock in between; holding it while
        // waiting would keep the callback from storing its answer.
        QTRY_VERIFY([&] {
            QMutexLocker lock(&answer->mutex);
            return answer->enabled.has_value();
        }());
        QMutexLocker lock(&answer->mutex);
        QCOMPARE(*answer->enabled, enabled);
        // The error tells the two false answers apart: level 2 gives false without an error, the
        // offline server gives false with one.
        QCOMPARE(answer->error.has_value(), offline);
    }

    void viewSyncing()
    {
        Fixture f;
        QVERIFY(!AccountsUtilities::isViewSyncing(Fixture::primary()));
        // Some other view syncing must not count; the answer turns true once the continuity unlock
        // view itself syncs.
        QVERIFY(f.machine.platform().trustCircle().setViewSyncing(u"Other"_qs, true, nullptr));
        QVERIFY(!AccountsUtilities::isViewSyncing(Fixture::primary()));
        QVERIFY(f.machine.platform().trustCircle().setViewSyncing(Platform::TrustCircleHandle::kContinuityUnlockView, true,
                                                                  nullptr));
        QVERIFY(AccountsUtilities::isViewSyncing(Fixture::primary()));
    }

    void parvo()
    {
        {
            // The inner scope ends this machine before the next Fixture builds its own. Protection
            // is switched on successfully here, so the false answer comes from the missing person
            // identifier.
            Fixture noPerson(2, std::nullopt);
            QVERIFY(!noPerson.accounts().setDataProtection(u"ada@nimbra.example"_qs, true));
            QVERIFY(!AccountsUtilities::isParvoEnabled(Fixture::primary()));
        }
        Fixture f;
        QVERIFY(!AccountsUtilities::isParvoEnabled(Fixture::primary()));
        QVERIFY(!f.accounts().setDataProtection(u"ada@nimbra.example"_qs, true));
        QVERIFY(AccountsUtilities::isParvoEnabled(Fixture::primary()));
        // Protection stays switched on; being unable to ask the server is enough to turn the
        // answer to false.
        QVERIFY(!f.accounts().setOffline(true));
        QVERIFY(!AccountsUtilities::isParvoEnabled(Fixture::primary()));
    }

    // An invalid QVariant stands for a fact that is not set. The battery then decides: none means
    // plugged in, one means not. When a source is named, its text decides, since both of those
    // rows have a battery.
    void powerSource_data()
    {
        QTest::addColumn<QVariant>("source");
        QTest::addColumn<bool>("battery");
        QTest::addColumn<bool>("pluggedIn");
        QTest::newRow("no information, no battery") << QVariant() << false << true;
        QTest::newRow("no information, a battery") << QVariant() << true << false;
        QTest::newRow("mains power") << QVariant(u"AC Power"_qs) << true << true;
        QTest::newRow("on battery") << QVariant(u"Battery Power"_qs) << true << false;
    }
    void powerSource()
    {
        QFETCH(QVariant, source);
        QFETCH(bool, battery);
        QFETCH(bool, pluggedIn);
        TestMachine machine;
        if (source.isValid())
            QVERIFY(machine.platform().deviceFacts().setFact(u"PowerSource"_qs, source));
        QVERIFY(machine.platform().deviceFacts().setFact(u"Battery"_qs, battery));
        QCOMPARE(SecurityHelper::isCurrentPowerSourcePluggedIn(), pluggedIn);
    }

    void timeStampForOstrem()
    {
        TestMachine machine;
        // Rules out "0" first, so the comparison with the controller is between real stamps. Once
        // the volume's file system type becomes "other", the same call gives "0".
        QVERIFY(SecurityHelper::timeStampForOstrem() != u"0"_qs);
        QCOMPARE(SecurityHelper::timeStampForOstrem(), ZVFSController::timeStamp());
        QCOMPARE(machine.dovractl({u"volume"_qs, u"fstype"_qs, u"other"_qs}), 0);
        QCOMPARE(SecurityHelper::timeStampForOstrem(), u"0"_qs);
    }
};

QTEST_MAIN(TestOstremAccountLookups)
#include "tst_OstremAccountLookups.moc"
