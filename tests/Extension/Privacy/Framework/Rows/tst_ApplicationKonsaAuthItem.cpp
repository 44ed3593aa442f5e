// Access-level rows: the record functions, the access-level write, the refresh from a new
// record, and the two write roads of the switch and the picker, against the simulated
// consent database.

#include "LogCapture.h"
#include "MachineLayout.h"
#include "TestMachine.h"

#include "Support/AlertManager.h"
#include "Support/Localization.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationKonsaAuthItem.h"
#include "Privacy/Framework/Rows/ApplicationKonsaAuthItemConstructor.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using Simulated::SimulatedKonsaService;
using namespace KonsaServiceID;
using ControlType = PrivacyItem::PrivacyControlType;

namespace {

// Shared by the installed app of Fixture and the subject of memoryRecord. The quit alert is
// identified by it too, so the tests compare alertId with this value.
const QString kBundleID = u"com.pixo.viewer"_qs;

// The record exists in memory alone and is not put into the database, which is enough for the
// functions that merely read one. With withService false the service name stays set but the record
// counts as having no service object.
Platform::KonsaRecordPtr memoryRecord(const QString& service, int value, bool withService = true)
{
    auto record = std::make_shared<Platform::KonsaAuthorizationRecord>();
    record->service = service;
    record->hasServiceObject = withService;
    record->authorizationValue = value;
    record->subject = Platform::KonsaIdentity{kBundleID, Platform::kKonsaIdentityBundleIdentifier};
    return record;
}

// The stored record of the subject, or null.
Platform::KonsaRecordPtr stored(const QString& service, const QString& subject)
{
    // Filled by the callback and returned straight after the call, so this helper depends on
    // recordsByService having finished its callbacks by then. Null records are skipped, and with
    // several matches the last one wins.
    Platform::KonsaRecordPtr found;
    Platform::konsa().recordsByService(service, [&](Platform::KonsaRecordPtr record, std::optional<QString>) {
        if (record && record->subject && record->subject->identifier == subject)
            found = record;
    });
    return found;
}

// A row type the way the services make them: photo levels (0 full, 1 limited).
class PhotoRow : public ApplicationKonsaAuthItem {
public:
    // The function argument turns a level into the authorization value to write: level 1 gives 3
    // (limited), other levels give 2 (full). It is the inverse of what accessLevelForRecord reads
    // for photos, where 2 is level 0 and 3 is level 1; the two must stay in step, or a written
    // level would read back as another.
    PhotoRow(const QString& path, Platform::KonsaRecordPtr record)
        : ApplicationKonsaAuthItem(kKonsaServicePhotos, u"PHOTOS"_qs, std::move(record),
                                   [](int level) { return level == 1 ? 3 : 2; }, path, std::nullopt, false, false,
                                   ControlType::toggle, false)
    {
    }
};
// Checked at compile time: a row type built from a path and a record satisfies the concept, the
// plain application row does not.
static_assert(ApplicationKonsaAuthItemConstructor<PhotoRow>);
static_assert(!ApplicationKonsaAuthItemConstructor<ApplicationItem>);

// An app with a record in the database, and its row.
struct Fixture {
    // Each test that uses a Fixture gets a machine and database of its own, so records need no
    // cleaning up between tests.
    TestMachine machine;
    QString path;
    SimulatedKonsaService& konsa() { return machine.platform().konsa(); }

    Fixture() { path = machine.platform().workspace().installApplication(kBundleID, u"Pixo"_qs); }

    // Stores a record of that format.
    Platform::KonsaRecordPtr record(const QString& service, const Platform::KonsaIdentity& subject, int value,
                                    int version = 1, bool managed = false)
    {
        // The version picks the write road of the switch: tests of the server road store 2, those
        // of the older road 1. A managed record makes later writes fail. What is returned is read
        // back through the platform, so rows work with the record as the platform delivers it.
        auto stored_ = SimulatedKonsaService::StoredRecord::make(service, subject, value, managed);
        stored_.version = version;
        konsa().put(stored_);
        return stored(service, subject.identifier);
    }
};

// A row whose switch or picker goes through onAction, as the per-app services install it.
struct Wired {
    // The callbacks installed below hold the address of this object as well as the row's, so a
    // Wired has to stay where it was constructed and must not be moved.
    std::unique_ptr<ApplicationKonsaAuthItem> row;
    int completions = 0;
    int detailsShown = 0;

    Wired(std::unique_ptr<ApplicationKonsaAuthItem> item, bool withDetails = false) : row(std::move(item))
    {
        // A plain pointer will do, since the callbacks that capture it are stored in the row
        // itself.
        ApplicationKonsaAuthItem* r = row.get();
        // Returns an empty function when no details view is wanted, which lets the same wiring
        // serve tests with and without one.
        auto details = [this, withDetails]() -> std::function<void()> {
            if (!withDetails)
                return {};
            return [this] { ++detailsShown; };
        };
        // Switching on passes Limited, not Full. That makes the roads distinguishable: the server
        // road stores Limited as given, the older one stores Full regardless.
        r->setOnAction([this, r, details](bool enabled, PrivacyItem::Completion done) {
            r->onAction(enabled, enabled ? Platform::kKonsaAuthorizationLimited : Platform::kKonsaAuthorizationNone,
                        details(), [this, done] {
                            // Counted before done is passed on. The row's own completion still has
                            // to be called, since the tests expect processing to have ended
                            // afterwards.
                            ++completions;
                            done();
                        });
        });
        r->setOnPrivacyChange([this, r](PrivacyStateValue state, PrivacyItem::Completion done) {
            // Allowed becomes 2, denied 0 and ask 1, the way back from privacyStateForRecord. The
            // picker never supplies a details view.
            const int value = state == PrivacyStateValue::allowed ? 2 : state == PrivacyStateValue::denied ? 0 : 1;
            r->onAction(state == PrivacyStateValue::allowed, value, {}, [this, done] {
                ++completions;
                done();
            });
        });
    }
};

} // namespace

// The tests build their own machines, so the alert manager is the one thing they share, being a
// process-wide singleton.
class TestApplicationKonsaAuthItem : public QObject {
    Q_OBJECT

private slots:
    // Several tests wait for an alert with the same id; one left over from an earlier test would
    // satisfy them without any write.
    void init() { AlertManager::shared().resetForTesting(); }

    void recordFunctions_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("withService");
        QTest::addColumn<int>("level");  // -1: none
        QTest::addColumn<bool>("grants");
        // The state follows from the value alone: 0 is denied, 2 is allowed, anything else asks.
        // The level depends on the service too: 4 is level 2 for the calendar but none for photos,
        // and 3 is level 3 for the pasteboard but 1 for photos.
        QTest::addColumn<int>("state");
        QTest::newRow("calendar add-only") << kKonsaServiceCalendar << 4 << true << 2 << true << int(PrivacyStateValue::ask);
        QTest::newRow("calendar full") << kKonsaServiceCalendar << 2 << true << 0 << true << int(PrivacyStateValue::allowed);
        QTest::newRow("calendar 1") << kKonsaServiceCalendar << 1 << true << -1 << false << int(PrivacyStateValue::ask);
        // Level and grant are independent: 7 has a level of its own and still does not count as
        // granted access, whereas photos add-only is granted without having a level.
        QTest::newRow("pasteboard 7") << kKonsaServicePasteboard << 7 << true << 1 << false << int(PrivacyStateValue::ask);
        QTest::newRow("pasteboard 3") << kKonsaServicePasteboard << 3 << true << 3 << true << int(PrivacyStateValue::ask);
        QTest::newRow("pasteboard none") << kKonsaServicePasteboard << 0 << true << 0 << false << int(PrivacyStateValue::denied);
        QTest::newRow("photos full") << kKonsaServicePhotos << 2 << true << 0 << true << int(PrivacyStateValue::allowed);
        QTest::newRow("photos limited") << kKonsaServicePhotos << 3 << true << 1 << true << int(PrivacyStateValue::ask);
        QTest::newRow("photos add-only") << kKonsaServicePhotos << 4 << true << -1 << true << int(PrivacyStateValue::ask);
        QTest::newRow("other service") << kKonsaServiceCamera << 2 << true << -1 << true << int(PrivacyStateValue::allowed);
        // Without a service object there is no level to look up, while grant and state still come
        // from the value.
        QTest::newRow("no service object") << kKonsaServicePhotos << 2 << false << -1 << true << int(PrivacyStateValue::allowed);
    }

    void recordFunctions()
    {
        QFETCH(QString, service);
        QFETCH(int, value);
        QFETCH(bool, withService);
        QFETCH(int, level);
        const Platform::KonsaRecordPtr record = memoryRecord(service, value, withService);
        // A missing level is turned into -1 so that it can stand in an int column; 0 would not do,
        // being a real level.
        QCOMPARE(ApplicationKonsaAuthItem::accessLevelForRecord(record).value_or(-1), level);
        QTEST(ApplicationKonsaAuthItem::recordGrantsAccess(record), "grants");
        QTEST(int(ApplicationKonsaAuthItem::privacyStateForRecord(record)), "state");
    }

    void statusText_data()
    {
        QTest::addColumn<int>("value");  // -1: no record
        QTest::addColumn<bool>("hasPicker");
        QTest::addColumn<QString>("key");
        // The picker text replaces the status in two cases, no access and no record. With full
        // access the picker makes no difference, as the "full" row shows.
        QTest::newRow("picker app, no access") << 0 << true << u"PICKER ACCESS"_qs;
        QTest::newRow("picker app, no record") << -1 << true << u"PICKER ACCESS"_qs;
        QTest::newRow("no record") << -1 << false << u"UNKNOWN"_qs;
        QTest::newRow("no access") << 0 << false << u"NO ACCESS"_qs;
        QTest::newRow("full") << 2 << true << u"FULL ACCESS"_qs;
        QTest::newRow("limited") << 3 << false << u"LIMITED ACCESS"_qs;
        QTest::newRow("add-only") << 4 << false << u"ADD ONLY ACCESS"_qs;
        QTest::newRow("other value") << 1 << false << u"UNKNOWN"_qs;
    }

    void statusText()
    {
        QFETCH(int, value);
        QFETCH(bool, hasPicker);
        QFETCH(QString, key);
        TestMachine machine;
        const Platform::KonsaRecordPtr record = value < 0 ? nullptr : memoryRecord(kKonsaServicePhotos, value);
        // Has to exist before the row, because the line checked below is logged while the row is
        // being constructed.
        LogCapture log;
        // The level function is a mere filler here, as nothing is written.
        ApplicationKonsaAuthItem row(kKonsaServicePhotos, u"PHOTOS"_qs, record, [](int l) { return l; },
                                     MachineLayout::app(u"Pixo"_qs), std::nullopt, hasPicker, false, ControlType::toggle, false);
        QCOMPARE(row.status(), std::optional<QString>(localized(key)));
        QVERIFY(log.contains(u"status: \"%1\" accessLevel: %2"_qs.arg(localized(key)).arg(row.accessLevel())));
    }

    void initialValues()
    {
        TestMachine machine;
        // A switch row shows its access as the status; a picker row its record's state and no status.
        ApplicationKonsaAuthItem toggle(kKonsaServiceCalendar, u"CALENDARS"_qs, memoryRecord(kKonsaServiceCalendar, 1),
                                        [](int l) { return l + 2; }, MachineLayout::app(u"Pixo"_qs), std::nullopt, false,
                                        false, ControlType::toggle, false);
        // A calendar value of 1 has no level, so the row falls back to 0. The l + 2 function plays
        // no part: it maps levels to values for writing, not the other way.
        QCOMPARE(toggle.accessLevel(), 0);
        QVERIFY(!toggle.enabled());
        QCOMPARE(toggle.privacyState(), PrivacyStateValue::ask);
        QVERIFY(toggle.wantsStatus() && toggle.hasStatus());
        QCOMPARE(toggle.name(), u"Pixo"_qs);

        ApplicationKonsaAuthItem picker(kKonsaServicePasteboard, u"PASTEBOARD_ACCESS"_qs,
                                        memoryRecord(kKonsaServicePasteboard, 2), [](int l) { return l; },
                                        MachineLayout::app(u"Pixo"_qs), std::nullopt, false, false, ControlType::triState, false);
        // Value 2 reads as allowed and also counts as granted, so the switch value behind the
        // picker is on although no switch is shown.
        QCOMPARE(picker.privacyState(), PrivacyStateValue::allowed);
        QVERIFY(picker.enabled());
        QVERIFY(!picker.wantsStatus() && !picker.hasStatus());
        QCOMPARE(picker.accessLevel(), 2);
    }

    void accessLevelIsWritten()
    {
        Fixture f;
        QVERIFY(f.machine.platform().workspace().launchApplication(kBundleID));
        PhotoRow row(f.path, f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationFull));
        QCOMPARE(row.accessLevel(), 0);

        row.setAccessLevel(0);  // unchanged: nothing written
        // The version serves as a trace of writes: had the equal level been written, the stored
        // record would be a newer one.
        QCOMPARE(stored(kKonsaServicePhotos, kBundleID)->version, 1);

        row.setAccessLevel(1);
        // Level 1 goes through PhotoRow's function, which gives 3, the limited value. The write
        // finishes later than the setter returns, hence the waiting comparison.
        QTRY_COMPARE(stored(kKonsaServicePhotos, kBundleID)->authorizationValue, int(Platform::kKonsaAuthorizationLimited));
        QTRY_COMPARE(AlertManager::shared().alertId(), kBundleID);  // the app runs: offered to quit it
        QCOMPARE(row.accessLevel(), 1);
    }

    void failedAccessWriteGoesBack_data()
    {
        // Each situation breaks the write at a different step: no record to write to, no subject
        // in it, a service name that is not known, and finally a database that refuses the change.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("no record") << u"no record"_qs << u"authRecord is nil!"_qs;
        QTest::newRow("no subject") << u"no subject"_qs << u"konsa_authorization_record_get_subject_identity is nil!"_qs;
        // The row is made for "Bogus", yet the expected message carries kKonsaServicePhotos, which
        // is the service of the record.
        QTest::newRow("unknown service") << u"unknown service"_qs
                                         << u"konsa_service_singleton_for_Basiva_name(kKonsaServicePhotos) is nil!"_qs;
        QTest::newRow("write refused") << u"managed"_qs << u"konsa_server_message_set_authorization_value "_qs;
    }

    void failedAccessWriteGoesBack()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        Fixture f;
        // Stored in every case, even where the row is then given no record, so the last check has
        // a Full consent that must have stayed as it was.
        Platform::KonsaRecordPtr record =
            f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationFull, 1, failure == u"managed"_qs);
        if (failure == u"no record"_qs)
            record = nullptr;
        if (failure == u"no subject"_qs) {
            // The subject is taken from a copy, leaving the record that came from the platform
            // unchanged.
            auto copy = std::make_shared<Platform::KonsaAuthorizationRecord>(*record);
            copy->subject.reset();
            record = copy;
        }
        const QString service = failure == u"unknown service"_qs ? u"Bogus"_qs : kKonsaServicePhotos;
        ApplicationKonsaAuthItem row(service, u"PHOTOS"_qs, record, [](int level) { return level == 1 ? 3 : 2; }, f.path,
                                     std::nullopt, false, false, ControlType::toggle, false);
        // The level the row starts with comes from the record (none without one: 0).
        const int before = row.accessLevel();
        QSignalSpy changed(&row, &ApplicationKonsaAuthItem::accessLevelChanged);
        LogCapture log;
        // One above the current level is certain to be a change; an equal level would not start a
        // write at all.
        row.setAccessLevel(before + 1);
        // Waits because the old level may return only once the write has been refused. The two
        // signals counted next prove that the new level was shown in between.
        QTRY_COMPARE(row.accessLevel(), before);
        QCOMPARE(changed.count(), 2);  // shown, then put back
        QVERIFY2(!log.messages().filter(error).isEmpty(), qPrintable(log.messages().join(u'\n')));
        QTest::qWait(20);
        QCOMPARE(stored(kKonsaServicePhotos, kBundleID)->authorizationValue, int(Platform::kKonsaAuthorizationFull));
    }

    void newRecordIsTakenWithoutWriting()
    {
        Fixture f;
        PhotoRow row(f.path, f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationFull));
        // Changes the database behind the row's back: the row still holds the Full record with
        // level 0, while the stored one is now limited.
        const Platform::KonsaRecordPtr limited =
            f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationLimited);
        const int version = limited->version;
        QSignalSpy writes(&row, &ApplicationKonsaAuthItem::accessLevelChanged);

        row.setAuthRecord(limited);
        QCOMPARE(row.accessLevel(), 1);
        QCOMPARE(row.status(), std::optional<QString>(localized(u"LIMITED ACCESS"_qs)));
        // One signal, for 0 to 1. Taking the level over from a record must not look like a change
        // made by the user, which would write it back.
        QCOMPARE(writes.count(), 1);
        QTest::qWait(50);
        QCOMPARE(stored(kKonsaServicePhotos, kBundleID)->version, version);  // nothing written back

        // A record without a level keeps the level; the status follows the record.
        row.setAuthRecord(memoryRecord(kKonsaServicePhotos, Platform::kKonsaAuthorizationAddOnly));
        // For photos, add-only (4) yields no level, so the 1 from the limited record stands,
        // although the status text changes.
        QCOMPARE(row.accessLevel(), 1);
        QCOMPARE(row.status(), std::optional<QString>(localized(u"ADD ONLY ACCESS"_qs)));

        // A later failed write goes back to the level read last.
        f.konsa().failNextWrite();
        row.setAccessLevel(0);
        // The row began at level 0 and read 1 from the limited record. Going back to the starting
        // level would leave 0 here and fail the test.
        QTRY_COMPARE(row.accessLevel(), 1);
    }

    void serverRoadWritesTheValue()
    {
        Fixture f;
        QVERIFY(f.machine.platform().workspace().launchApplication(kBundleID));
        // Format 2 sends the switch down the server road. The value None makes the row start
        // switched off, so that setEnabled(true) is a real change.
        const Platform::KonsaRecordPtr record = f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationNone, 2);
        QCOMPARE(record->version, 2);
        Wired wired(std::make_unique<PhotoRow>(f.path, record), true);

        // Reaches the wired onAction with Limited and the details function; the details count
        // below shows that the function was run once, after switching on.
        wired.row->setEnabled(true);
        QTRY_COMPARE(wired.completions, 1);
        QVERIFY(!wired.row->processing());
        // The authorization value is written, not the switch's on/off.
        QCOMPARE(stored(kKonsaServicePhotos, kBundleID)->authorizationValue, int(Platform::kKonsaAuthorizationLimited));
        QCOMPARE(wired.detailsShown, 1);
        QVERIFY(wired.row->enabled());
        QTRY_COMPARE(AlertManager::shared().alertId(), kBundleID);

        // Turning off shows no details view.
        AlertManager::shared().resetForTesting();
        wired.row->setEnabled(false);
        QTRY_COMPARE(wired.completions, 2);
        QCOMPARE(stored(kKonsaServicePhotos, kBundleID)->authorizationValue, int(Platform::kKonsaAuthorizationNone));
        QCOMPARE(wired.detailsShown, 1);
    }

    void olderRoadWritesTheSwitch_data()
    {
        QTest::addColumn<int>("subjectType");
        QTest::newRow("bundle identifier") << int(Platform::kKonsaIdentityBundleIdentifier);
        QTest::newRow("path") << int(Platform::kKonsaIdentityPath);
    }

    void olderRoadWritesTheSwitch()
    {
        QFETCH(int, subjectType);
        Fixture f;
        // The subject type and its identifier go together: a path subject is stored under the
        // app's path, so it must be looked up by that path later.
        const QString subject = subjectType == Platform::kKonsaIdentityPath ? f.path : kBundleID;
        const Platform::KonsaRecordPtr record =
            f.record(kKonsaServicePhotos, {subject, subjectType}, Platform::kKonsaAuthorizationNone);
        QCOMPARE(record->version, 1);
        // The same wiring as on the server road, again asking for Limited. Here the record's
        // format 1 makes the outcome Full.
        Wired wired(std::make_unique<PhotoRow>(f.path, record));

        wired.row->setEnabled(true);
        QTRY_COMPARE(wired.completions, 1);
        // Granted as a whole (full access), whatever authorization value the caller gave.
        QCOMPARE(stored(kKonsaServicePhotos, subject)->authorizationValue, int(Platform::kKonsaAuthorizationFull));
        QVERIFY(wired.row->enabled());
        QVERIFY(!wired.row->processing());
    }

    // Every road that stores nothing puts the switch back and ends the change once.
    void switchGoesBackWhenNothingIsStored_data()
    {
        QTest::addColumn<QString>("situation");
        // An empty text means that no message is checked. "%path" is a placeholder, since the
        // app's path is known only after the Fixture has been built.
        QTest::addColumn<QString>("error");
        QTest::newRow("no record") << u"no record"_qs << QString();
        QTest::newRow("server write fails") << u"server fails"_qs << u"konsa_server_message_set_authorization_value "_qs;
        QTest::newRow("unknown service") << u"unknown service"_qs << QString();
        QTest::newRow("bundle not installed") << u"not installed"_qs << u"Cant make bundle for identifier for com.gone.app"_qs;
        QTest::newRow("bundle write refused") << u"managed bundle"_qs << u"KonsaAccessSetForBundle failed (%path)"_qs;
        QTest::newRow("path write refused") << u"managed path"_qs << u"KonsaAccessSetForPath failed (%path)"_qs;
        QTest::newRow("hosted subject") << u"hosted"_qs << QString();
    }

    void switchGoesBackWhenNothingIsStored()
    {
        QFETCH(QString, situation);
        QFETCH(QString, error);
        Fixture f;
        Platform::KonsaRecordPtr record;
        QString service = kKonsaServicePhotos;
        // Both situations need format 2: one to reach the failing server write, the other to meet
        // the unknown service on the same road. The remaining stored records use format 1 and so
        // test the older road.
        if (situation == u"server fails"_qs || situation == u"unknown service"_qs)
            record = f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationFull, 2);
        if (situation == u"unknown service"_qs)
            service = u"Bogus"_qs;
        if (situation == u"not installed"_qs)
            record = f.record(kKonsaServicePhotos, {u"com.gone.app"_qs, 0}, Platform::kKonsaAuthorizationFull);
        if (situation == u"managed bundle"_qs)
            record = f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationFull, 1, true);
        // The subject type 1 is the path type, which leads to the path call and its own error
        // message; type 0 above leads to the bundle call.
        if (situation == u"managed path"_qs)
            record = f.record(kKonsaServicePhotos, {f.path, 1}, Platform::kKonsaAuthorizationFull, 1, true);
        // A subject that is neither a bundle identifier nor a path, so the older road has no call
        // that fits it.
        if (situation == u"hosted"_qs)
            record = f.record(kKonsaServicePhotos, {u"5C1D"_qs, Platform::kKonsaIdentityHosted}, Platform::kKonsaAuthorizationFull);
        // Comes after the record has been stored, so the failure meets the row's write and not the
        // setup.
        if (situation == u"server fails"_qs)
            f.konsa().failNextWrite();

        Wired wired(std::make_unique<ApplicationKonsaAuthItem>(
            service, u"PHOTOS"_qs, record, [](int level) { return level; }, f.path, std::nullopt, false, false,
            ControlType::toggle, false));
        // Read from the row because the start differs: without a record the switch is off, with a
        // Full record it is on. The test then flips it either way.
        const bool before = wired.row->enabled();
        QSignalSpy shown(wired.row.get(), &PrivacyItem::enabledChanged);
        LogCapture log;
        wired.row->setEnabled(!before);
        QTRY_COMPARE(wired.completions, 1);
        QCOMPARE(wired.row->enabled(), before);
        // The switch moved to the requested position and back again; one signal or none would mean
        // that the change was never shown.
        QCOMPARE(shown.count(), 2);
        QVERIFY(!wired.row->processing());
        if (!error.isEmpty()) {
            const QString expected = QString(error).replace(u"%path"_qs, f.path);
            const auto entries = log.entries();
            QVERIFY2(std::any_of(entries.begin(), entries.end(),
                                 [&](const LogCapture::Entry& e) {
                                     // The level is checked along with the text: a failed write
                                     // has to be reported as critical, not as a plain message.
                                     return e.type == QtCriticalMsg && e.message.startsWith(expected);
                                 }),
                     qPrintable(log.messages().join(u'\n')));
        }
        // Without a record nothing was stored, so there is nothing to compare. Otherwise the
        // stored value must equal the one the row was given.
        if (record)
            QCOMPARE(stored(kKonsaServicePhotos, record->subject->identifier)->authorizationValue,
                     record->authorizationValue);
        // Leaves time for a second completion, which must not come.
        QTest::qWait(20);
        QCOMPARE(wired.completions, 1);
    }

    void switchAlreadyPutBackIsLeftAlone()
    {
        Fixture f;
        const Platform::KonsaRecordPtr record = f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationNone, 2);
        PhotoRow row(f.path, record);
        int completions = 0;
        f.konsa().failNextWrite();
        // Starts the write, then resets the switch before the reply can be handled. A failure path
        // that simply flipped the switch would turn it on again; it has to compare with the
        // requested position first.
        row.setOnAction([&](bool enabled, PrivacyItem::Completion done) {
            row.onAction(enabled, 2, {}, [&, done] {
                ++completions;
                done();
            });
            // Sets the value without starting another change: the count of completions stays at
            // one.
            row.set_enabled(!enabled);  // someone else puts it back first
        });
        row.setEnabled(true);
        QVERIFY(!row.enabled());
        QTRY_COMPARE(completions, 1);
        QVERIFY(!row.enabled());
    }

    void pickerGoesBackWhenTheWriteFails()
    {
        Fixture f;
        const Platform::KonsaRecordPtr record =
            f.record(kKonsaServicePasteboard, {kBundleID, 0}, Platform::kKonsaAuthorizationNone, 2);
        Wired wired(std::make_unique<ApplicationKonsaAuthItem>(
            kKonsaServicePasteboard, u"PASTEBOARD_ACCESS"_qs, record, [](int level) { return level; }, f.path,
            std::nullopt, false, false, ControlType::triState, false));
        QCOMPARE(wired.row->privacyState(), PrivacyStateValue::denied);

        // Covers a single write. The second attempt with the same state further down therefore
        // goes through, which also shows that the failure left the picker usable.
        f.konsa().failNextWrite();
        wired.row->setPrivacyState(PrivacyStateValue::allowed);
        QTRY_COMPARE(wired.completions, 1);
        QCOMPARE(wired.row->privacyState(), PrivacyStateValue::denied);
        QVERIFY(!wired.row->enabled());  // the hidden switch value is not touched

        wired.row->setPrivacyState(PrivacyStateValue::allowed);
        QTRY_COMPARE(wired.completions, 2);
        QCOMPARE(wired.row->privacyState(), PrivacyStateValue::allowed);
        QCOMPARE(stored(kKonsaServicePasteboard, kBundleID)->authorizationValue, int(Platform::kKonsaAuthorizationFull));
    }

    void rowGoneBeforeTheReply()
    {
        Fixture f;
        const Platform::KonsaRecordPtr record = f.record(kKonsaServicePhotos, {kBundleID, 0}, Platform::kKonsaAuthorizationNone, 2);
        auto row = std::make_unique<PhotoRow>(f.path, record);
        int completions = 0;
        f.konsa().failNextWrite();
        row->onAction(true, 2, {}, [&] { ++completions; });
        // Destroys the row while the reply is still outstanding. The handler may then no longer
        // touch the row but still owes the caller its completion, which here captures nothing of
        // the row.
        row.reset();
        QTRY_COMPARE(completions, 1);
    }

    void quitStepForAPathWithoutApp()
    {
        TestMachine machine;
        LogCapture log;
        ApplicationItem::quitRunningApplicationIfNeeded(MachineLayout::app(u"Gone"_qs), false, u"PHOTOS"_qs);
        // Compares the complete list, so this one line has to be everything that is logged: with
        // no app at the path the step ends without an error and without an alert.
        QCOMPARE(log.messages(), QStringList{u"enabled: false for: "_qs + MachineLayout::app(u"Gone"_qs)});
        QTest::qWait(20);
        QVERIFY(!AlertManager::shared().hasAlert());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated meta-object code has to be
// included here, after the class; otherwise the test would not link.
QTEST_MAIN(TestApplicationKonsaAuthItem)
#include "tst_ApplicationKonsaAuthItem.moc"
