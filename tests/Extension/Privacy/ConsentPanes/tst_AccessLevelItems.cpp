// The write roads of the access-level rows by service, record format and action: what reaches
// the consent database, whether the options sheet opens, and what the control shows after.

#include "LogCapture.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/PrivacyCalendarItem.h"
#include "Privacy/ConsentPanes/PrivacyPasteboardItem.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotoItem.h"

#include <QTest>

#include <memory>

using Simulated::SimulatedKonsaService;
using namespace KonsaServiceID;

namespace {

// Every record in these tests belongs to this one app, so a service holds at most the one record a
// case wrote, and each case removes it again at its end.
const QString kApp = u"com.pixo.viewer"_qs;

// The user's action on a row: the switch on or off, or a choice of the three-state picker.
enum class Action { on, off, allow, ask, deny };


} // namespace

// QVariant needs this to carry an Action through the data table. It specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class TestAccessLevelItems : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Set once by initTestCase; the rows are built on it, and the warning expected in writeRoads
    // ends with it.
    QString path;

    // Returns what the database holds after the write, not the record built here, so a row starts
    // from stored data. The result is null when the write is refused.
    Platform::KonsaRecordPtr put(const QString& service, int value, int version)
    {
        auto written = SimulatedKonsaService::StoredRecord::make(service, {kApp, Platform::kKonsaIdentityBundleIdentifier}, value);
        // The format is set by hand before the write: 1 is the older record format, 2 the newer
        // one.
        written.version = version;
        if (machine->platform().konsa().put(written) != SimulatedKonsaService::WriteResult::Done)
            return nullptr;
        return stored(service);
    }
    Platform::KonsaRecordPtr stored(const QString& service)
    {
        // Taking the first record is enough only while the service holds no record of another app
        // or of an earlier case.
        const auto records = machine->platform().konsa().allRecords(service);
        return records.isEmpty() ? nullptr : records.first();
    }
    // Hands out the base type, so that writeRoads can drive all the services through the same
    // calls. A service that is neither calendar nor pasteboard gets the photos row, so a further
    // service in the table needs a branch of its own.
    std::unique_ptr<ApplicationKonsaAuthItem> row(const QString& service, Platform::KonsaRecordPtr record)
    {
        if (service == kKonsaServiceCalendar)
            return std::make_unique<PrivacyCalendarItem>(path, std::move(record));
        if (service == kKonsaServicePasteboard)
            return std::make_unique<PrivacyPasteboardItem>(path, std::move(record));
        return std::make_unique<PrivacyPhotoItem>(path, kApp, std::move(record), false, false);
    }

private slots:
    void initTestCase()
    {
        // One machine serves all cases, so a record left in its database would still be there for
        // the next data row.
        machine = std::make_unique<TestMachine>();
        path = machine->platform().workspace().installApplication(kApp, u"Pixo"_qs);
    }
    void cleanupTestCase() { machine.reset(); }

    void writeRoads_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("before");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<int>("shownState");  // the picker's state afterwards (pasteboard)
        const int none = Platform::kKonsaAuthorizationNone, full = Platform::kKonsaAuthorizationFull;
        // The states travel as int because one column serves all rows; writeRoads casts the item's
        // state the same way before comparing.
        const int allowed = int(PrivacyStateValue::allowed), ask = int(PrivacyStateValue::ask),
                  denied = int(PrivacyStateValue::denied);
        // Traced: a format 2 record at none is switched on, full is stored and the options sheet
        // is wanted. The switch rows of the table expect ask in the last column whether full or
        // none was stored.
        QTest::newRow("calendars, newer, on") << kKonsaServiceCalendar << 2 << none << Action::on << full << true << ask;
        QTest::newRow("calendars, newer, off") << kKonsaServiceCalendar << 2 << full << Action::off << none << false << ask;
        QTest::newRow("calendars, format 1, on") << kKonsaServiceCalendar << 1 << none << Action::on << full << false << ask;
        QTest::newRow("calendars, format 1, off") << kKonsaServiceCalendar << 1 << full << Action::off << none << false << ask;
        QTest::newRow("photos, newer, on") << kKonsaServicePhotos << 2 << none << Action::on << full << true << ask;
        QTest::newRow("photos, format 1, on") << kKonsaServicePhotos << 1 << none << Action::on << full << false << ask;
        QTest::newRow("pasteboard, newer, allow") << kKonsaServicePasteboard << 2 << none << Action::allow << full << false << allowed;
        // Asking has a stored value of its own, 3, beside none and full. This is the one row that
        // expects it in the database.
        QTest::newRow("pasteboard, newer, ask") << kKonsaServicePasteboard << 2 << none << Action::ask << 3 << false << ask;
        QTest::newRow("pasteboard, newer, deny") << kKonsaServicePasteboard << 2 << full << Action::deny << none << false << denied;
        QTest::newRow("pasteboard, format 1, allow") << kKonsaServicePasteboard << 1 << none << Action::allow << full << false << allowed;
        QTest::newRow("pasteboard, format 1, deny") << kKonsaServicePasteboard << 1 << full << Action::deny << none << false << denied;
        // Asking cannot be stored in the older format: nothing is written, the picker goes back.
        QTest::newRow("pasteboard, format 1, ask") << kKonsaServicePasteboard << 1 << none << Action::ask << none << false << denied;
    }
    void writeRoads()
    {
        QFETCH(QString, service);
        QFETCH(int, version);
        QFETCH(int, before);
        QFETCH(Action, action);
        QFETCH(int, after);
        QFETCH(bool, sheet);
        QFETCH(int, shownState);
        const Platform::KonsaRecordPtr record = put(service, before, version);
        QVERIFY(record);
        auto item = row(service, record);
        // Has to exist before the action, or the warning about a refused ask would go uncaught.
        LogCapture log;
        switch (action) {
        case Action::on:
        case Action::off:
            item->setEnabled(action == Action::on);
            break;
        case Action::allow:
            item->setPrivacyState(PrivacyStateValue::allowed);
            break;
        case Action::ask:
            item->setPrivacyState(PrivacyStateValue::ask);
            break;
        case Action::deny:
            item->setPrivacyState(PrivacyStateValue::denied);
            break;
        }
        // The write ends off the GUI thread, so the database is read only once the item is no
        // longer busy.
        QTRY_VERIFY(!item->processing());
        const Platform::KonsaRecordPtr now = stored(service);
        QCOMPARE(now->authorizationValue, after);
        QCOMPARE(now->version, version);  // writes keep the format
        QCOMPARE(item->hasDetailsView(), sheet);
        QCOMPARE(int(item->privacyState()), shownState);
        // In this row none is stored before and after, so the value alone cannot tell a refusal
        // from a write; the warning does.
        if (service == kKonsaServicePasteboard && version == 1 && action == Action::ask)
            QVERIFY(log.contains(u"ask cannot be stored for a record of format 1: "_qs + path, QtWarningMsg));
        // The next data row uses the same app, so the record must really be gone; that is why the
        // result is compared.
        QCOMPARE(machine->platform().konsa().remove(service, {kApp, Platform::kKonsaIdentityBundleIdentifier}),
                 SimulatedKonsaService::WriteResult::Done);
    }

    // A change chosen while one is in flight is not written: the picker shows the value in flight.
    void pickerChoiceWhileBusy()
    {
        auto item = row(kKonsaServicePasteboard, put(kKonsaServicePasteboard, Platform::kKonsaAuthorizationNone, 2));
        {
            // The write runs on the shared pool: held, it is in flight at the second choice.
            PoolGate gate;
            item->setPrivacyState(PrivacyStateValue::allowed);
            // Checked without waiting: the item counts as busy from the call itself, which is what
            // turns the next choice away.
            QVERIFY(item->processing());
            item->setPrivacyState(PrivacyStateValue::ask);
            QCOMPARE(item->privacyState(), PrivacyStateValue::allowed);
        }
        QTRY_VERIFY(!item->processing());
        // Full rather than 3 shows that the second choice was not kept and written later.
        QCOMPARE(stored(kKonsaServicePasteboard)->authorizationValue, int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(item->privacyState(), PrivacyStateValue::allowed);
        machine->platform().konsa().remove(kKonsaServicePasteboard, {kApp, Platform::kKonsaIdentityBundleIdentifier});
    }

    // The calendar row's options: only for the newer format; the sheet is the options controller.
    void calendarOptions()
    {
        auto older = row(kKonsaServiceCalendar, put(kKonsaServiceCalendar, Platform::kKonsaAuthorizationFull, 1));
        QVERIFY(!older->hasDetailsButton());
        auto newer = row(kKonsaServiceCalendar, put(kKonsaServiceCalendar, Platform::kKonsaAuthorizationAddOnly, 2));
        QVERIFY(newer->hasDetailsButton());
        // Level 2 stands for add only and level 0 for full access, as the two writes below confirm
        // from the other side.
        QCOMPARE(newer->accessLevel(), 2);
        QCOMPARE(newer->statusText(), u"Add only access"_qs);
        // onDetails() gives back a callable; calling it is what produces the sheet.
        const auto sheet = newer->onDetails()(nullptr, {});
        QVERIFY(sheet);
        QCOMPARE(sheet->source.fileName(), u"PrivacyOptionsController.qml"_qs);
        newer->setAccessLevel(0);
        // Leaving add only and coming back shows that each call writes. Waiting for full in
        // between keeps the second value from being taken for the one stored at the start.
        QTRY_COMPARE(stored(kKonsaServiceCalendar)->authorizationValue, int(Platform::kKonsaAuthorizationFull));
        newer->setAccessLevel(2);
        QTRY_COMPARE(stored(kKonsaServiceCalendar)->authorizationValue, int(Platform::kKonsaAuthorizationAddOnly));
        machine->platform().konsa().remove(kKonsaServiceCalendar, {kApp, Platform::kKonsaIdentityBundleIdentifier});
    }
};


// Supplies main() with an application object. The moc file is included after it because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAccessLevelItems)
#include "tst_AccessLevelItems.moc"
