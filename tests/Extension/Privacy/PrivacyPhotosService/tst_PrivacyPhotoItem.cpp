// A photo row: its stored picker options read and written in the picker's defaults suite, the
// switch that opens the options once a grant was taken, the access level, and the reset of the
// limited selection.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Defaults.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPhotoLibrary.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotoItem.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

using Simulated::SimulatedKonsaService;
using Format = PrivacyPhotoItem::FormatOption;
using namespace KonsaServiceID;

namespace {

const QString kApp = u"com.pixo.viewer"_qs;

// Reads the suite directly and not through a row, so a check sees what was stored, even where a
// row holds something else.
QVariant suiteValue(const QString& key)
{
    return Platform::defaults().value(PrivacyPhotoItem::kPickerDefaultsSuiteName, key);
}

// Matching the start lets a test leave out the error details that follow in the message.
bool logged(const LogCapture& log, const QString& prefix)
{
    const QStringList messages = log.messages();
    return std::any_of(messages.cbegin(), messages.cend(), [&](const QString& m) { return m.startsWith(prefix); });
}

// The metadata key holds a dictionary of dictionaries, from app identifier to that app's strip
// flags. toMap() turns a missing or wrongly typed level into an empty map, so before the first
// write each lookup simply finds nothing.
QVariantMap appMetadata()
{
    return suiteValue(PrivacyPhotoItem::kPickerOptionsMetadataKey).toMap().value(kApp).toMap();
}

} // namespace

// Rows are built here directly, without the service that lists them. A test stores a consent
// record or fills the defaults suite, constructs a row from it, works the row's setters, and then
// reads the result back from the simulated stores.
class TestPrivacyPhotoItem : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Where init() installed the app; the rows of a test are made for this path.
    QString path;

    // Stores a consent record for the app and returns it as read back from the service. The value
    // is the authorization, the version the record's format, which decides whether a row has
    // options of its own.
    Platform::KonsaRecordPtr record(int value, int version)
    {
        auto stored = SimulatedKonsaService::StoredRecord::make(
            kKonsaServicePhotos, {kApp, Platform::kKonsaIdentityBundleIdentifier}, value);
        // make() takes no version, so it has to be set before put() stores the record.
        stored.version = version;
        machine->platform().konsa().put(stored);
        return storedRecord();
    }
    // Asks the service anew, so after a write it shows the current value and not that of the
    // record a row was built with. Taking the first is enough because the tests store records for
    // one app only; without a record it returns null.
    Platform::KonsaRecordPtr storedRecord()
    {
        const auto records = machine->platform().konsa().allRecords(kKonsaServicePhotos);
        return records.isEmpty() ? nullptr : records.first();
    }
    // The defaults describe a row with no picker use. Passing std::nullopt as the identifier makes
    // a row that belongs to no known app.
    std::unique_ptr<PrivacyPhotoItem> item(Platform::KonsaRecordPtr authRecord, bool hasPicker = false,
                                           bool showPickerOptions = false,
                                           std::optional<QString> bundleID = kApp)
    {
        return std::make_unique<PrivacyPhotoItem>(path, bundleID, std::move(authRecord), hasPicker, showPickerOptions);
    }

private slots:
    // Qt Test runs this before each test function and before each data row, so options stored by
    // one row cannot reach the next.
    void init()
    {
        machine = std::make_unique<TestMachine>();
        path = machine->platform().workspace().installApplication(kApp, u"Pixo"_qs);
    }
    void cleanup()
    {
        // The wait has to come before the reset: a task still in the pool could otherwise reach
        // for a machine that is gone.
        QThreadPool::globalInstance()->waitForDone();  // the suite's writes have ended
        machine.reset();
    }

    void optionsLoad_data()
    {
        // An invalid variant means the key is not written at all. The location and captions
        // columns hold what the row includes, the opposite of the stored strip flags.
        QTest::addColumn<QVariant>("metadata");
        QTest::addColumn<QVariant>("format");
        QTest::addColumn<bool>("location");
        QTest::addColumn<bool>("captions");
        QTest::addColumn<int>("exportFormat");
        const QVariantMap stripBoth{{PrivacyPhotoItem::kPickerOptionsLocationKey, true},
                                    {PrivacyPhotoItem::kPickerOptionsCaptionKey, true}};
        // QVariant would convert both "yes" and 1 to true. The row must still include location and
        // captions, so only a real Boolean counts as a strip flag.
        const QVariantMap notBooleans{{PrivacyPhotoItem::kPickerOptionsLocationKey, u"yes"_qs},
                                      {PrivacyPhotoItem::kPickerOptionsCaptionKey, 1}};
        QTest::newRow("nothing stored") << QVariant() << QVariant() << true << true << int(Format::automatic);
        QTest::newRow("both stripped, current") << QVariant(stripBoth) << QVariant(1) << false << false << int(Format::current);
        // The two keys are judged apart: the bad strip flags are ignored while format 2 is still
        // read as compatible.
        QTest::newRow("strip flags not Boolean") << QVariant(notBooleans) << QVariant(2) << true << true << int(Format::compatible);
        QTest::newRow("entry not a dictionary") << QVariant(u"strip"_qs) << QVariant() << true << true << int(Format::automatic);
        // Numbers outside the known formats, above or below, fall back to automatic.
        QTest::newRow("format 7") << QVariant() << QVariant(7) << true << true << int(Format::automatic);
        QTest::newRow("format -1") << QVariant() << QVariant(-1) << true << true << int(Format::automatic);
        // The text "2" would convert to the number of compatible, so this fails if the format is
        // converted instead of checked for its type.
        QTest::newRow("format a text") << QVariant() << QVariant(u"2"_qs) << true << true << int(Format::automatic);
    }
    void optionsLoad()
    {
        QFETCH(QVariant, metadata);
        QFETCH(QVariant, format);
        QFETCH(bool, location);
        QFETCH(bool, captions);
        QFETCH(int, exportFormat);
        auto& defaults = Platform::defaults();
        if (metadata.isValid())
            defaults.setValue(PrivacyPhotoItem::kPickerDefaultsSuiteName, PrivacyPhotoItem::kPickerOptionsMetadataKey,
                              QVariantMap{{kApp, metadata}});
        if (format.isValid())
            defaults.setValue(PrivacyPhotoItem::kPickerDefaultsSuiteName, PrivacyPhotoItem::kPickerOptionsFormatKey,
                              QVariantMap{{kApp, format}});
        auto row = item(nullptr, true, true);
        QCOMPARE(row->pickerIncludesLocation(), location);
        QCOMPARE(row->pickerIncludesCaptions(), captions);
        QCOMPARE(int(row->pickerExportFormat()), exportFormat);

        // A row whose picker uses no options reads none.
        auto plain = item(nullptr, true, false);
        // The plain row shares the suite filled above. With "both stripped, current" the stored
        // options would give false and current, so the defaults seen here show that they were not
        // read.
        QVERIFY(plain->pickerIncludesLocation());
        QCOMPARE(plain->pickerExportFormat(), Format::automatic);
    }

    // An option lands in the app's entry of the suite (the strip flag is the inverse); an
    // unchanged value writes and announces nothing; other apps' entries and flags stay.
    void optionsSave()
    {
        // Another app's entry is there before the first write, so a save that replaced the whole
        // dictionary would be noticed.
        Platform::defaults().setValue(PrivacyPhotoItem::kPickerDefaultsSuiteName, PrivacyPhotoItem::kPickerOptionsMetadataKey,
                                      QVariantMap{{u"com.other.app"_qs, QVariantMap{{u"pickerShouldStripCaption"_qs, true}}}});
        auto row = item(nullptr, true, true);
        QSignalSpy announced(row.get(), &PrivacyPhotoItem::pickerOptionsChanged);
        row->setPickerIncludesLocation(false);
        // The write ends some time after the setter returns, so the suite is polled. Not including
        // the location is stored as strip = true.
        QTRY_COMPARE(appMetadata().value(PrivacyPhotoItem::kPickerOptionsLocationKey), QVariant(true));
        // Only the changed option is written: the caption flag is absent, not stored as false.
        QVERIFY(!appMetadata().contains(PrivacyPhotoItem::kPickerOptionsCaptionKey));
        QCOMPARE(suiteValue(PrivacyPhotoItem::kPickerOptionsMetadataKey).toMap().value(u"com.other.app"_qs).toMap(),
                 (QVariantMap{{u"pickerShouldStripCaption"_qs, true}}));
        row->setPickerExportFormat(Format::compatible);
        QTRY_COMPARE(suiteValue(PrivacyPhotoItem::kPickerOptionsFormatKey).toMap().value(kApp).toLongLong(), qint64(2));
        // One announcement for the location and one for the format.
        QCOMPARE(announced.count(), 2);

        row->setPickerIncludesLocation(false);
        row->setPickerExportFormat(Format::compatible);
        QCOMPARE(announced.count(), 2);

        // A write the store refuses: logged, the option holds in the row.
        LogCapture log;
        // The earlier writes have landed and the repeated values wrote nothing, so the caption
        // write is the one refused.
        machine->platform().defaults().failNextWrite();
        row->setPickerIncludesCaptions(false);
        QTRY_VERIFY(logged(log, u"Could not store the picker's metadata"_qs));
        QVERIFY(!row->pickerIncludesCaptions());
        QVERIFY(!appMetadata().contains(PrivacyPhotoItem::kPickerOptionsCaptionKey));

        // Without a bundle identifier nothing is stored.
        auto anonymous = item(nullptr, true, true, std::nullopt);
        // The refused write left the caption flag absent, so a write by this row to the app's
        // entry would show.
        anonymous->setPickerIncludesCaptions(false);
        // Absence cannot be polled for: the check would pass at once, before a late write arrives.
        QThreadPool::globalInstance()->waitForDone();  // a write it queued would have ended
        QVERIFY(!appMetadata().contains(PrivacyPhotoItem::kPickerOptionsCaptionKey));
    }

    // The rows' controls and options by record and picker use.
    void rowKinds()
    {
        // With no record there is nothing to switch, yet the details stay unlocked, since the
        // picker's options do not depend on the switch.
        auto pickerOnly = item(nullptr, true, true);
        QVERIFY(pickerOnly->hideControl());
        QVERIFY(!pickerOnly->enabled());
        QCOMPARE(pickerOnly->statusText(), u"Picker access"_qs);
        QVERIFY(pickerOnly->hasDetailsButton());
        QVERIFY(!pickerOnly->detailsLocked());

        auto older = item(record(Platform::kKonsaAuthorizationFull, 1));
        QVERIFY(!older->hasDetailsButton());
        QVERIFY(!older->showImvaraOptions());
        // The same format 1 record as above, so the details button comes from the picker options
        // alone.
        auto olderWithPicker = item(storedRecord(), true, true);
        QVERIFY(olderWithPicker->hasDetailsButton());

        auto addOnly = item(record(Platform::kKonsaAuthorizationAddOnly, 2));
        QCOMPARE(addOnly->statusText(), u"Add only access"_qs);
        // Add-only access shares level 0 with full access; the status text is what tells them
        // apart.
        QCOMPARE(addOnly->accessLevel(), 0);
        QVERIFY(addOnly->showImvaraOptions());

        auto offNewer = item(record(Platform::kKonsaAuthorizationNone, 2));
        QVERIFY(offNewer->hasDetailsButton());
        QVERIFY(offNewer->detailsLocked());  // usable only while access is on
        QCOMPARE(offNewer->statusText(), u"No access"_qs);

        // The generic loader's row: a switch from the record, no options.
        PrivacyPhotoItem generic(path, storedRecord());
        // The record passed in is the format 2 one stored just above, yet this constructor gives
        // no details button and no identifier.
        QVERIFY(!generic.hideControl());
        QVERIFY(!generic.hasDetailsButton());
        QVERIFY(!generic.bundleID());
    }

    // On: full access is written, then the sheet opens; a refused grant opens nothing and the
    // switch goes back. Off writes no access and opens nothing. The sheet's level writes 3 or 2.
    void switchAndLevel()
    {
        auto row = item(record(Platform::kKonsaAuthorizationNone, 2));
        // Only the next write fails, so the second attempt below goes through on the same row.
        machine->platform().konsa().failNextWrite();
        row->setEnabled(true);
        // processing() falls back to false on success and on failure alike. Checked earlier, the
        // switch could still show the state it was asked for.
        QTRY_VERIFY(!row->processing());
        QVERIFY(!row->enabled());
        QVERIFY(!row->hasDetailsView());
        QCOMPARE(storedRecord()->authorizationValue, int(Platform::kKonsaAuthorizationNone));

        row->setEnabled(true);
        QTRY_VERIFY(!row->processing());
        QCOMPARE(storedRecord()->authorizationValue, int(Platform::kKonsaAuthorizationFull));
        QVERIFY(row->hasDetailsView());
        QCOMPARE(row->detailsViewSource().fileName(), u"OptionsControllerView.qml"_qs);
        // The row is itself the model of its options sheet.
        QCOMPARE(row->detailsViewModel(), row.get());
        // Closed here so that the last check tells whether switching off opened a sheet, not
        // whether this one was left over.
        row->dismissDetails();

        row->setAccessLevel(1);
        // Each level is awaited before the next is set, so the two writes cannot overlap.
        QTRY_COMPARE(storedRecord()->authorizationValue, int(Platform::kKonsaAuthorizationLimited));
        row->setAccessLevel(0);
        QTRY_COMPARE(storedRecord()->authorizationValue, int(Platform::kKonsaAuthorizationFull));

        row->setEnabled(false);
        QTRY_VERIFY(!row->processing());
        QCOMPARE(storedRecord()->authorizationValue, int(Platform::kKonsaAuthorizationNone));
        QVERIFY(!row->hasDetailsView());
    }

    // The reset asks the photo library for the record's app; a failure is logged. Without a
    // record nothing is asked.
    void reset()
    {
        auto row = item(record(Platform::kKonsaAuthorizationLimited, 2));
        row->reset();
        const QString done = u"reset limited library selection of "_qs + kApp;
        QTRY_VERIFY(Platform::actions().recorded().contains(done));

        LogCapture log;
        machine->platform().photoLibrary().failNextReset();
        row->reset();
        // The space after the identifier is part of the prefix; the error text follows it.
        QTRY_VERIFY(logged(log, u"resetLimitedLibraryAccessForApplication com.pixo.viewer "_qs));

        const qsizetype before = Platform::actions().recorded().size();
        // The row is a temporary, destroyed at the end of this statement, before the wait below.
        item(nullptr, true, true)->reset();
        QThreadPool::globalInstance()->waitForDone();  // a reset it began would have ended
        QCOMPARE(Platform::actions().recorded().size(), before);
    }
};

// Q_OBJECT in a .cpp file needs the generated moc file included at its end.
QTEST_MAIN(TestPrivacyPhotoItem)
#include "tst_PrivacyPhotoItem.moc"
