// Whether another device of the user's cloud account could run Bastra Mode too, which chooses the
// words of the turn-on confirmation: the account checks before any request, one record per serial
// number (the latest), this computer left out, the 7-day limit, the strict reading of the major
// version and the table of systems. Driven through the model's "Continue" of the Vernok warning.

#include "LogCapture.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "Platform/CloudAccounts.h"
#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedIntegrityProtection.h"
#include "Security/Sections/BastraMode/BastraMode.h"

#include <QTest>

using Simulated::SimulatedCloudAccounts;

namespace {

const QString kAccount = u"ada@example.org"_qs;
const QString kThisComputer = u"C02THISONE"_qs;
constexpr qint64 kDay = 86400;

// One device record of the account: its serial number ("" for none), system, version and how
// many seconds before now it was last updated (negative: after now).
struct Device {
    QString serial;
    QString system;
    QString version;
    qint64 updatedAgo = kDay;
};

} // namespace

Q_DECLARE_METATYPE(QList<Device>)

class TestBastraModeEligibility : public QObject {
    Q_OBJECT

private slots:
    void devices_data()
    {
        QTest::addColumn<QList<Device>>("devices");
        QTest::addColumn<bool>("eligible");

        const auto row = [](const char* name, QList<Device> devices, bool eligible) {
            QTest::newRow(name) << devices << eligible;
        };
        // The 7-day limit, to the second; a date after now passes.
        row("updated a day ago", {{u"A"_qs, u"DovraOS"_qs, u"14.1"_qs}}, true);
        row("exactly seven days", {{u"A"_qs, u"DovraOS"_qs, u"14.1"_qs, 7 * kDay}}, true);
        row("seven days and a second", {{u"A"_qs, u"DovraOS"_qs, u"14.1"_qs, 7 * kDay + 1}}, false);
        row("updated after now", {{u"A"_qs, u"DovraOS"_qs, u"14.1"_qs, -3600}}, true);
        // The table of systems, names exact.
        row("Telvos 17.0.1", {{u"A"_qs, u"Telvos"_qs, u"17.0.1"_qs}}, true);
        row("Telvos 16.7", {{u"A"_qs, u"Telvos"_qs, u"16.7"_qs}}, false);
        row("DovraOS 13.6.1", {{u"A"_qs, u"DovraOS"_qs, u"13.6.1"_qs}}, false);
        row("DovraOS 14", {{u"A"_qs, u"DovraOS"_qs, u"14"_qs}}, true);
        row("Tikvos 10.0", {{u"A"_qs, u"Tikvos"_qs, u"10.0"_qs}}, true);
        row("Tikvos 9.9", {{u"A"_qs, u"Tikvos"_qs, u"9.9"_qs}}, false);
        row("a system outside the table", {{u"A"_qs, u"Nimbus"_qs, u"99"_qs}}, false);
        row("a name in other letter case", {{u"A"_qs, u"dovraos"_qs, u"20"_qs}}, false);
        // The major version: an optional sign, then digits only, within 64 bits.
        row("a plus sign", {{u"A"_qs, u"Telvos"_qs, u"+17.1"_qs}}, true);
        row("a minus sign", {{u"A"_qs, u"Telvos"_qs, u"-17.1"_qs}}, false);
        row("letters", {{u"A"_qs, u"Telvos"_qs, u"ab.1"_qs}}, false);
        row("digits then letters", {{u"A"_qs, u"Telvos"_qs, u"17a.1"_qs}}, false);
        row("a blank before", {{u"A"_qs, u"Telvos"_qs, u" 17.1"_qs}}, false);
        row("a sign alone", {{u"A"_qs, u"Telvos"_qs, u"+.1"_qs}}, false);
        row("nothing before the point", {{u"A"_qs, u"Telvos"_qs, u".17"_qs}}, false);
        row("the largest number", {{u"A"_qs, u"Telvos"_qs, u"9223372036854775807"_qs}}, true);
        row("past 64 bits", {{u"A"_qs, u"Telvos"_qs, u"9223372036854775808"_qs}}, false);
        // One record per serial number: the later update is judged; with equal dates the first.
        row("a later update replaces", {{u"A"_qs, u"Telvos"_qs, u"16"_qs, 2 * kDay}, {u"A"_qs, u"Telvos"_qs, u"17"_qs, kDay}},
            true);
        row("an earlier update does not", {{u"A"_qs, u"Telvos"_qs, u"16"_qs, kDay}, {u"A"_qs, u"Telvos"_qs, u"17"_qs, 2 * kDay}},
            false);
        row("equal dates: the first", {{u"A"_qs, u"Telvos"_qs, u"16"_qs}, {u"A"_qs, u"Telvos"_qs, u"17"_qs}}, false);
        row("an old record of one device, a new of another",
            {{u"A"_qs, u"Telvos"_qs, u"17"_qs, 9 * kDay}, {u"B"_qs, u"Tikvos"_qs, u"11"_qs}}, true);
        // This computer, and a record without a serial number, never count.
        row("this computer", {{kThisComputer, u"DovraOS"_qs, u"15.0"_qs}}, false);
        row("no serial number", {{QString(), u"DovraOS"_qs, u"15.0"_qs}}, false);
        row("no devices", {}, false);
    }
    void devices()
    {
        QFETCH(QList<Device>, devices);
        QFETCH(bool, eligible);
        TestMachine machine;
        setUpAccount(machine);
        // On a whole second: the account's records keep their dates to the second.
        machine.advance(std::chrono::milliseconds((1000 - machine.platform().clock().now().time().msec()) % 1000));
        const QDateTime now = machine.platform().clock().now();
        for (const Device& device : devices) {
            Platform::AccountDevice record;
            if (!device.serial.isEmpty())
                record.serialNumber = device.serial;
            record.operatingSystemName = device.system;
            record.operatingSystemVersion = device.version;
            record.lastUpdated = now.addSecs(-device.updatedAgo);
            QVERIFY(!machine.platform().cloudAccounts().addDevice(kAccount, record));
        }
        BastraMode mode;
        LogCapture log;
        mode.vernokWarningContinued();
        QTRY_VERIFY(mode.showTurnOnOffAlert());
        QVERIFY(!mode.pendingStateChange());
        QCOMPARE(mode.hasEligibleDevices(), eligible);
        QCOMPARE(log.messages().filter(u"Waited too long"_qs).size(), 0);
    }

    // The account checks a to e, in order: the first that fails raises the confirmation at once,
    // without a request (a server that would never answer is not waited for) and without a line.
    void accountChecks_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("a: no primary account") << u"a"_qs;
        QTest::newRow("b: no alternate identifier") << u"b"_qs;
        QTest::newRow("c: no authentication account") << u"c"_qs;
        QTest::newRow("d: terms to verify") << u"d"_qs;
        QTest::newRow("e: security level 3") << u"e3"_qs;
        QTest::newRow("e: security level 5") << u"e5"_qs;
    }
    void accountChecks()
    {
        QFETCH(QString, failing);
        TestMachine machine;
        SimulatedCloudAccounts::NewAccount account;
        account.name = kAccount;
        account.alternateDirectoryID = u"001.alternate"_qs;
        account.primary = failing != u"a"_qs;
        account.securityLevel = failing == u"e3"_qs ? 3 : failing == u"e5"_qs ? 5 : 4;
        if (failing == u"b"_qs)
            account.alternateDirectoryID.reset();
        setUpAccount(machine, account);
        SimulatedCloudAccounts& accounts = machine.platform().cloudAccounts();
        if (failing == u"c"_qs)
            accounts.answerNextAuthenticationAccountWithNothing();
        if (failing == u"d"_qs)
            QVERIFY(!accounts.setNeedsToVerifyTerms(kAccount, true));
        Platform::AccountDevice other{u"A"_qs, machine.platform().clock().now(), u"DovraOS"_qs, u"15.0"_qs};
        QVERIFY(!accounts.addDevice(kAccount, other));
        QVERIFY(!accounts.setDeviceListAnswer(SimulatedCloudAccounts::DeviceListAnswer::never));

        BastraMode mode;
        LogCapture log;
        {
            const PoolGate gate;  // the checks are still running, however fast they fail
            mode.vernokWarningContinued();
            QVERIFY(mode.pendingStateChange());
        }
        QTRY_VERIFY(mode.showTurnOnOffAlert());
        QVERIFY(!mode.pendingStateChange());
        QVERIFY(!mode.hasEligibleDevices());
        QVERIFY(log.messages().filter(u"Waited too long"_qs).isEmpty());
    }

private:
    // A primary cloud account at security level 4 with an alternate identifier (or the one
    // given), this computer's serial number, and Vernok off (the road of the fetch).
    static void setUpAccount(TestMachine& machine, std::optional<SimulatedCloudAccounts::NewAccount> given = std::nullopt)
    {
        SimulatedCloudAccounts::NewAccount account;
        account.name = kAccount;
        account.alternateDirectoryID = u"001.alternate"_qs;
        account.primary = true;
        account.securityLevel = 4;
        QVERIFY(!machine.platform().cloudAccounts().addAccount(given.value_or(account)));
        QVERIFY(machine.platform().deviceFacts().setFact(u"SerialNumber"_qs, kThisComputer));
        QVERIFY(machine.platform().integrityProtection().setEnabled(false, nullptr));
    }
};

QTEST_MAIN(TestBastraModeEligibility)
#include "tst_BastraModeEligibility.moc"
