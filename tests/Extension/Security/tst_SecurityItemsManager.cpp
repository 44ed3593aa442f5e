// The security records and their manager: the types, the status text, and how the records
// follow the disk-encryption model, the accessory settings, the hardened mode and the flag.

#include "LogCapture.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Platform/Simulated/SimulatedAccessorySecuritySettings.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"
#include "Support/Localization.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

// QVERIFY2 returns from this helper alone: a failure is recorded against the running test, but the
// calling test goes on to its next line. The call changes the simulated service and no more; a
// test that already holds an Ostrem calls refreshStatus() afterwards to make it look again.
void setEncrypted(TestMachine& machine, bool on)
{
    QString error;
    QVERIFY2(machine.platform().diskEncryption().setEnabled(on, &error), qPrintable(error));
}

// Availability and status text go in as one state, so a test that changes one has to give the
// other too. No refresh is needed afterwards, since the accessories row follows by itself, but the
// change arrives later, so tests wait for it with QTRY.
void setAccessories(TestMachine& machine, bool available, const QString& status)
{
    QString error;
    QVERIFY2(machine.platform().accessorySecurity().setState({available, status}, &error), qPrintable(error));
}

} // namespace

class TestSecurityItemsManager : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function, so the catalogue is in place before any status
    // text is compared.
    void initTestCase() { loadCatalogue(); }

    void typeFromRawValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("type");  // -1: none
        QTest::newRow("Ostrem") << u"Ostrem"_qs << int(SecurityItemType::ostrem);
        QTest::newRow("InputAccessories") << u"InputAccessories"_qs << int(SecurityItemType::inputAccessories);
        QTest::newRow("BastraMode") << u"BastraMode"_qs << int(SecurityItemType::bastraMode);
        QTest::newRow("Ferrolet") << u"Ferrolet"_qs << int(SecurityItemType::ferrolet);
        // From here on no type may come out: raw values match exactly, in case and in spacing, and
        // the title shown on screen does not stand in for the raw value.
        QTest::newRow("lower case") << u"ostrem"_qs << -1;
        QTest::newRow("upper case") << u"INPUTACCESSORIES"_qs << -1;
        QTest::newRow("the row's title") << u"Accessories"_qs << -1;
        QTest::newRow("with a space") << u"Bastra Mode"_qs << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void typeFromRawValue()
    {
        QFETCH(QString, raw);
        QFETCH(int, type);
        const std::optional<SecurityItemType> parsed = securityItemType(raw);
        // A missing type is folded to -1, so one comparison covers both the accepted and the
        // refused strings.
        QCOMPARE(parsed ? int(*parsed) : -1, type);
        // The way back must give the same string, so the two mappings cannot drift apart.
        if (parsed)
            QCOMPARE(rawValue(*parsed), raw);
        // Only the Ferrolet row stands for another settings extension.
        QCOMPARE(parsed ? extensionIdentifier(*parsed) : std::nullopt,
                 type == int(SecurityItemType::ferrolet) ? std::optional(u"com.orvane.Ferrolet-Settings.extension"_qs)
                                                         : std::nullopt);
    }

    void everyAssignmentOfTheStateSetsTheStatus()
    {
        SecurityItem item(SecurityItemType::ostrem, true);
        QVERIFY(item.visible());
        QVERIFY(item.status().isEmpty());  // the initial state sets no status
        QCOMPARE(item.id(), u"Ostrem"_qs);
        // The state is already true here. The assignment must still set the status, so a setter
        // that returns early on an equal value would leave the text empty and fail.
        item.setState(true);
        QCOMPARE(item.status(), u"On"_qs);
        item.setState(false);
        QCOMPARE(item.status(), u"Off"_qs);
    }

    void recordsAtCreation_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("accessories");
        QTest::addColumn<bool>("hardened");
        QTest::addColumn<bool>("ferrolet");
        // The two rows are complements: each flag is tried both on and off, so a record that
        // merely kept a fixed default would fail in one of them.
        QTest::newRow("demo-like") << true << true << false << false;
        QTest::newRow("everything the other way") << false << false << true << true;
    }
    void recordsAtCreation()
    {
        QFETCH(bool, encrypted);
        QFETCH(bool, accessories);
        QFETCH(bool, hardened);
        QFETCH(bool, ferrolet);
        TestMachine machine;
        setEncrypted(machine, encrypted);
        setAccessories(machine, accessories, u"Ask before a new accessory connects"_qs);
        QString error;
        QVERIFY(machine.platform().hardenedMode().setEnabled(hardened, &error));
        QVERIFY(machine.platform().featureFlags().setEnabled(u"Updrell"_qs, u"Ferrolet"_qs, ferrolet));

        // Built only after the machine is fully set up, because the manager reads the Ferrolet
        // flag at creation and not again.
        TestSecurityItems security;
        SecurityItemsManager& manager = security.manager;
        QCOMPARE(manager.items(), (QList<SecurityItem*>{manager.ostremItem(), manager.inputAccessoriesItem(),
                                                        manager.bastraModeItem(), manager.ferroletItem()}));
        QCOMPARE(manager.ostremItem()->type(), SecurityItemType::ostrem);
        QCOMPARE(manager.ferroletItem()->type(), SecurityItemType::ferrolet);
        // The disk-encryption model reads the volume asynchronously, and the row's status stays
        // empty until that is done.
        QTRY_VERIFY(!security.ostrem.isSettingUpVolmar());
        QCOMPARE(manager.ostremItem()->status(), encrypted ? u"On"_qs : u"Off"_qs);
        QCOMPARE(manager.inputAccessoriesItem()->visible(), accessories);
        // The status is taken over even when accessories are unavailable: in the second data row
        // the record is hidden and still carries this text.
        QCOMPARE(manager.inputAccessoriesItem()->status(), u"Ask before a new accessory connects"_qs);
        QCOMPARE(manager.bastraModeItem()->state(), hardened);
        QCOMPARE(manager.ferroletItem()->visible(), ferrolet);
        // The Bastra Mode and Ferrolet rows never show a status.
        QVERIFY(manager.bastraModeItem()->status().isEmpty());
        QVERIFY(manager.ferroletItem()->status().isEmpty());

        // The flag is read once: the row does not follow it.
        QVERIFY(machine.platform().featureFlags().setEnabled(u"Updrell"_qs, u"Ferrolet"_qs, !ferrolet));
        // This change comes after the flag was flipped, so waiting for it gives a wrongly followed
        // flag time to show. In the first data row the flag goes from off to on, the accessories
        // row disappears, and the Ferrolet row must still be hidden.
        setAccessories(machine, !accessories, u"Other"_qs);
        QTRY_COMPARE(manager.inputAccessoriesItem()->visible(), !accessories);
        QCOMPARE(manager.ferroletItem()->visible(), ferrolet);
    }

    void ostremRowFollowsTheModel()
    {
        // Declared first and so destroyed last: the simulated services outlive the model and the
        // manager built on them.
        TestMachine machine;
        setEncrypted(machine, true);
        TestSecurityItems security;
        SecurityItem* row = security.manager.ostremItem();
        // The model has not read the volume yet: the row says nothing, neither "On" nor "Off".
        QVERIFY(security.ostrem.isSettingUpVolmar());
        QCOMPARE(row->status(), QString());
        // Attached before the event loop runs again, so the very first status change is counted. A
        // count of 1 below rules out a passing "Off" before "On".
        QSignalSpy statuses(row, &SecurityItem::statusChanged);
        QTRY_COMPARE(row->status(), u"On"_qs);
        QCOMPARE(statuses.count(), 1);  // straight to "On"

        setEncrypted(machine, false);
        // The model does not notice the changed volume by itself in this test; the refresh makes
        // it read again, and the row follows from there.
        security.ostrem.refreshStatus();
        QTRY_COMPARE(row->status(), u"Off"_qs);
        QVERIFY(!row->state());

        // A manager made later starts from the model's current value.
        SecurityItemsManager later(security.ostrem, Platform::services().accessorySecurity, nullptr);
        // Compared without waiting: the shared model has finished its reading, so the new manager
        // must have the value as soon as it is constructed.
        QCOMPARE(later.ostremItem()->status(), u"Off"_qs);
    }

    void accessoriesRowFollowsEveryChange()
    {
        TestMachine machine;
        TestSecurityItems security;
        SecurityItem* row = security.manager.inputAccessoriesItem();
        QVERIFY(!row->visible());
        setAccessories(machine, true, u"Ask before a new accessory connects"_qs);
        QTRY_VERIFY(row->visible());
        // A plain comparison is enough, because the text must already be in place by the time the
        // row is seen as visible.
        QCOMPARE(row->status(), u"Ask before a new accessory connects"_qs);
        // From another process.
        QCOMPARE(machine.dovractl({u"accessories"_qs, u"available"_qs, u"--status"_qs, u"Always ask"_qs}), 0);
        // The row was visible before this change, so the wait has to be on the text.
        QTRY_COMPARE(row->status(), u"Always ask"_qs);
        QCOMPARE(machine.dovractl({u"accessories"_qs, u"unavailable"_qs}), 0);
        QTRY_VERIFY(!row->visible());
        QVERIFY(row->state());  // kept, and shown nowhere
    }

    void changeAfterTheManagerIsGone()
    {
        TestMachine machine;
        // Held by pointer so that the manager can be destroyed in the middle of the test while the
        // machine lives on.
        auto security = std::make_unique<TestSecurityItems>();
        security.reset();
        setAccessories(machine, true, u"Ask before a new accessory connects"_qs);
        QTRY_VERIFY(Platform::accessorySecurity().state().available);
        // The observer the manager left has been called, and its hop to the GUI thread runs.
        QThreadPool::globalInstance()->waitForDone();
        // The pool is drained first because its jobs may still post events; only then are the
        // posted ones delivered. Nothing is compared afterwards: the test passes if the late call
        // does not touch the destroyed manager.
        QCoreApplication::sendPostedEvents();
    }

    void ostremWithoutTheService()
    {
        TestMachine machine;
        setEncrypted(machine, true);
        // Armed before the Ostrem is created, since it is that object's first attempt to open the
        // service that has to fail.
        machine.platform().diskEncryption().failNextOpen();
        // Also created before the Ostrem, so that messages from its setup are caught.
        LogCapture log;
        Ostrem ostrem;
        QTRY_VERIFY(!ostrem.isSettingUpVolmar());
        // The disk is encrypted, yet the answer is false: without the service the model ends its
        // setup and reports off instead of waiting for ever.
        QVERIFY(!ostrem.isOn());
        QVERIFY(log.contains(u"OstremManager() threw an error: DiskEncryption (-2): the disk-encryption service cannot be reached"_qs,
                             QtCriticalMsg));
        QVERIFY(log.contains(u"ostremManager is nil!"_qs, QtCriticalMsg));
    }

    void isOnObservers()
    {
        TestMachine machine;
        setEncrypted(machine, true);
        Ostrem ostrem;
        QTRY_VERIFY(ostrem.isOn());
        QObject context;
        QList<bool> seen;
        ostrem.observeIsOn(&context, [&](bool on) { seen.append(on); });
        // A new observer is called at once with the current value, before any change and without
        // the event loop running.
        QCOMPARE(seen, QList<bool>{true});
        setEncrypted(machine, false);
        // Waiting for the returned task means the refresh has finished, observers included, so the
        // list can be compared without polling.
        QCoro::waitFor(ostrem.refreshStatus());
        QCOMPARE(seen, (QList<bool>{true, false}));
        QCoro::waitFor(ostrem.refreshStatus());  // unchanged: no call
        QCOMPARE(seen.size(), 2);
    }
};

QTEST_MAIN(TestSecurityItemsManager)
#include "tst_SecurityItemsManager.moc"
