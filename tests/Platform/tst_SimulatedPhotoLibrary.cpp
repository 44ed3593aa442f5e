// The simulated photo library (the picker log as stored, limited-library resets), its dovractl
// verbs, and the consent records' format kept by writes.

#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPhotoLibrary.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using Platform::PhotoLibrary;
using Simulated::SimulatedKonsaService;

// The picker tests reach one log from both ends, through the library interface and through
// dovractl's verbs, with the property list file between them. Each test and each data row gets a
// fresh machine.
class TestSimulatedPhotoLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Fetched from the machine at each use, so it never refers to the machine of an earlier test.
    Simulated::SimulatedPhotoLibrary& photos() { return machine->platform().photoLibrary(); }
    QString logFile() const { return machine->path() + u"/photospicker.plist"_qs; }

private slots:
    void init() { machine = std::make_unique<TestMachine>(); }
    void cleanup() { machine.reset(); }

    // Entries come back as stored, under the interface's keys, oldest first; each change is
    // announced on the system center.
    void logKeepsEntriesAsStored()
    {
        int announced = 0;
        QObject context;
        // The observer lasts as long as its context. The context is declared after the counter and
        // so is destroyed first, which leaves no handler writing to a counter that is gone.
        Platform::systemCenter().addObserver(PhotoLibrary::kPickerUsageChangedNotification, &context,
                                             [&](const QString&, const QVariantMap&) { ++announced; });
        QVERIFY(photos().pickerPresentationLog().isEmpty());
        const QDateTime date = QDateTime::currentDateTimeUtc().addSecs(-60);
        // The call returns an error or nothing, so the negation means that the entry was stored.
        QVERIFY(!photos().addPresentation(u"com.pick.one"_qs, date, true));
        QVERIFY(!photos().addPresentation(u"com.pick.two"_qs, date, false));
        const QList<QVariantMap> log = photos().pickerPresentationLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).value(PhotoLibrary::kPickerClientKey), QVariant(u"com.pick.one"_qs));
        // The date has to come back as a date, not as its text.
        QCOMPARE(log.at(0).value(PhotoLibrary::kPickerDateKey).typeId(), int(QMetaType::QDateTime));
        QCOMPARE(log.at(0).value(PhotoLibrary::kPickerDateKey).toDateTime().toSecsSinceEpoch(), date.toSecsSinceEpoch());  // kept to the second
        QCOMPARE(log.at(0).value(PhotoLibrary::kPickerUsesOptionsKey), QVariant(true));
        QCOMPARE(log.at(1).value(PhotoLibrary::kPickerUsesOptionsKey), QVariant(false));
        // Announcements are delivered later, so they are waited for: two for the two entries, and
        // a third below for clearing the log.
        QTRY_COMPARE(announced, 2);

        QVERIFY(!photos().clearPresentations());
        QVERIFY(photos().pickerPresentationLog().isEmpty());
        QTRY_COMPARE(announced, 3);
    }

    // What another writer left: entries that are no dictionaries are not handed out; a log that
    // cannot be read counts as empty and is refused, never overwritten.
    void unreadableLogIsEmpty()
    {
        // One string and one dictionary are written. The string is dropped and the dictionary
        // handed out with the number 42 under its client key: the values inside an entry are not
        // checked, so a reader has to expect other types.
        QVERIFY(Platform::PropertyList::writeFile(
            logFile(), QVariantMap{{u"Presentations"_qs,
                                    QVariantList{u"stray"_qs, QVariantMap{{PhotoLibrary::kPickerClientKey, 42}}}}}));
        QCOMPARE(photos().pickerPresentationLog().size(), 1);
        QCOMPARE(photos().pickerPresentationLog().first().value(PhotoLibrary::kPickerClientKey).toInt(), 42);

        QFile file(logFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a property list");
        file.close();
        QVERIFY(photos().pickerPresentationLog().isEmpty());
        // No negation: the wanted outcome is an error, because adding to a log that cannot be read
        // would mean replacing it.
        QVERIFY(photos().addPresentation(u"com.pick.one"_qs, QDateTime::currentDateTimeUtc(), false));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a property list"));
    }

    // A reset is recorded, or fails once when told to; the completion runs either way.
    void resetIsRecorded()
    {
        // Starts with a value because success is an empty optional. Starting empty, the wait below
        // would pass before the completion had run.
        std::optional<QString> outcome = u"not called"_qs;
        photos().resetLimitedLibrarySelection(u"com.pick.one"_qs, [&](std::optional<QString> error) { outcome = error; });
        QTRY_VERIFY(!outcome);
        QVERIFY(Platform::actions().recorded().contains(u"reset limited library selection of com.pick.one"_qs));

        // Holds for one reset only. The failed one must leave no line in the action log, which is
        // checked for the second identifier.
        photos().failNextReset();
        bool failed = false;
        photos().resetLimitedLibrarySelection(u"com.pick.two"_qs, [&](std::optional<QString> error) { failed = bool(error); });
        QTRY_VERIFY(failed);
        QVERIFY(!Platform::actions().recorded().contains(u"reset limited library selection of com.pick.two"_qs));
    }

    // The exit code and the entry count go together: an accepted add leaves one entry, a refused
    // one leaves none.
    void pickerVerbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("entries");
        QTest::newRow("add") << QStringList{u"add"_qs, u"com.pick.one"_qs} << 0 << 1;
        QTest::newRow("add with age and options")
            << QStringList{u"add"_qs, u"com.pick.one"_qs, u"--ago"_qs, u"3600"_qs, u"--options"_qs} << 0 << 1;
        QTest::newRow("malformed identifier") << QStringList{u"add"_qs, u"com..pick"_qs} << 1 << 0;
        QTest::newRow("identifier with a slash") << QStringList{u"add"_qs, MachineLayout::app(u"Pick"_qs)} << 1 << 0;
        QTest::newRow("negative age") << QStringList{u"add"_qs, u"com.pick.one"_qs, u"--ago"_qs, u"-5"_qs} << 1 << 0;
        QTest::newRow("age not a number") << QStringList{u"add"_qs, u"com.pick.one"_qs, u"--ago"_qs, u"soon"_qs} << 1 << 0;
        QTest::newRow("no identifier") << QStringList{u"add"_qs} << 1 << 0;
    }
    // Runs the row's verb, then compares the log as the interface gives it with what the list verb
    // prints, one line an entry. The clearing at the end also runs for refused rows, so clearing
    // an empty log has to succeed.
    void pickerVerbs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(int, entries);
        QString out, err;
        QCOMPARE(machine->dovractl(QStringList{u"photos"_qs, u"picker"_qs} + args, &out, &err), exitCode);
        if (exitCode != 0)
            QCOMPARE(err.trimmed().count(u'\n'), 0);  // one line
        QCOMPARE(photos().pickerPresentationLog().size(), entries);
        QVERIFY(machine->dovractl({u"photos"_qs, u"picker"_qs, u"list"_qs}, &out) == 0);
        QCOMPARE(out.count(u'\n'), entries);
        if (entries) {
            // Field 0 is the identifier and field 2 the options mark; the field between them is
            // not compared. value() gives an empty string for a missing field, so a short line
            // fails the comparison instead of stopping the program.
            const QStringList fields = out.trimmed().split(u'\t');
            QCOMPARE(fields.value(0), u"com.pick.one"_qs);
            QCOMPARE(fields.value(2), args.contains(u"--options"_qs) ? u"options"_qs : u"-"_qs);
        }
        QCOMPARE(machine->dovractl({u"photos"_qs, u"picker"_qs, u"clear"_qs}), 0);
        QVERIFY(photos().pickerPresentationLog().isEmpty());
    }

    // A record's format: new records are 1, writes keep it, `--version` sets it.
    void recordFormatIsKept()
    {
        auto& konsa = machine->platform().konsa();
        // Reads the records afresh at each call. With no record it gives -1, which no expected
        // format equals. Taking the first is enough, as the test writes for a single bundle.
        const auto version = [&konsa] {
            const auto records = konsa.allRecords(u"kKonsaServiceCalendar"_qs);
            return records.isEmpty() ? -1 : records.first()->version;
        };
        // The second write meets the record the first one made, so both making a record and
        // changing it are covered before the format is compared.
        QVERIFY(konsa.setForBundle(u"kKonsaServiceCalendar"_qs, u"com.pick.one"_qs, true));
        QVERIFY(konsa.setForBundle(u"kKonsaServiceCalendar"_qs, u"com.pick.one"_qs, false));
        QCOMPARE(version(), 1);
        QCOMPARE(machine->dovractl({u"konsa"_qs, u"set"_qs, u"kKonsaServiceCalendar"_qs, u"com.pick.one"_qs, u"full"_qs,
                                    u"--version"_qs, u"2"_qs}),
                 0);
        QCOMPARE(version(), 2);
        bool replied = false;
        // This write goes through the asynchronous interface and names no format, so the 2 set by
        // dovractl has to survive it. The reply is awaited first, since the record may not be
        // written before then.
        konsa.setAuthorizationValue({u"com.pick.one"_qs, Platform::kKonsaIdentityBundleIdentifier}, u"kKonsaServiceCalendar"_qs,
                                    Platform::kKonsaAuthorizationAddOnly, [&](std::optional<QString>) { replied = true; });
        QTRY_VERIFY(replied);
        QCOMPARE(version(), 2);
        // Zero is refused as a format.
        QCOMPARE(machine->dovractl({u"konsa"_qs, u"set"_qs, u"kKonsaServiceCalendar"_qs, u"com.pick.one"_qs, u"full"_qs,
                                    u"--version"_qs, u"0"_qs}),
                 1);
    }
};

QTEST_MAIN(TestSimulatedPhotoLibrary)
#include "tst_SimulatedPhotoLibrary.moc"
