// The options sheets offscreen: which sections the photos sheet shows for a row, the choices
// of both sheets written to the consent database and the picker suite, Done and Return.

#include "PostedCalls.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Defaults.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/ConsentPanes/PrivacyCalendarItem.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotoItem.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotosService.h"

#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

#include <memory>

using Simulated::SimulatedKonsaService;
using namespace KonsaServiceID;

namespace {

const QString kApp = u"com.pixo.viewer"_qs;
const QString kPhotosSheet = u"Extension/Privacy/PrivacyPhotosService/OptionsControllerView.qml"_qs;
const QString kCalendarSheet = u"Extension/Privacy/ConsentPanes/PrivacyOptionsController.qml"_qs;

// Both sheets and the pane's page find their object under the name model. The tests declare that
// object before the view, so the view is destroyed first.
QVariantMap with(QObject* item)
{
    return {{u"model"_qs, QVariant::fromValue(item)}};
}

} // namespace

// The tests click in the loaded QML and then read the machine's stores, so they cover the way from
// a control through the item to the written value. Writes end later than the click, which is why
// stored values are awaited with QTRY macros.
class TestOptionsSheets : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    QString path;

    // Stores a record for the one test app and returns the record as the store then holds it, not
    // the local one. The version is set separately because the photos sheet shows different
    // sections for format 1 and format 2.
    Platform::KonsaRecordPtr put(const QString& service, int value, int version)
    {
        auto written = SimulatedKonsaService::StoredRecord::make(service, {kApp, Platform::kKonsaIdentityBundleIdentifier}, value);
        written.version = version;
        machine->platform().konsa().put(written);
        return stored(service);
    }
    // Taking the first record is enough because only one app ever gets one. The result is null
    // when the service has no record.
    Platform::KonsaRecordPtr stored(const QString& service)
    {
        const auto records = machine->platform().konsa().allRecords(service);
        return records.isEmpty() ? nullptr : records.first();
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no record or option
    // carries over to the next.
    void init()
    {
        machine = std::make_unique<TestMachine>();
        path = machine->platform().workspace().installApplication(kApp, u"Pixo"_qs);
    }
    // Writes run on the global thread pool and may still use the machine, so they must end before
    // it is destroyed.
    void cleanup()
    {
        QThreadPool::globalInstance()->waitForDone();  // the suite's writes have ended
        machine.reset();
    }

    void photosSections_data()
    {
        QTest::addColumn<int>("value");    // -1: no record
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("hasPicker");
        QTest::addColumn<bool>("pickerOptions");
        QTest::addColumn<QStringList>("shown");
        const int full = Platform::kKonsaAuthorizationFull, limited = Platform::kKonsaAuthorizationLimited;
        // Value and version choose the upper part: with access on, format 2 gives the level
        // choices and format 1 only the note. The picker section needs a used picker and less than
        // full access, and its options also need pickerOptions. So limited, 2, true, true shows
        // three sections, while full with the same picker shows one.
        QTest::newRow("on, newer format") << full << 2 << false << false << QStringList{u"accessLevels"_qs};
        QTest::newRow("full access, used the picker") << full << 2 << true << true << QStringList{u"accessLevels"_qs};
        QTest::newRow("limited, picker with options")
            << limited << 2 << true << true
            << QStringList{u"accessLevels"_qs, u"pickerSection"_qs, u"pickerOptions"_qs};
        QTest::newRow("off, picker with options") << int(Platform::kKonsaAuthorizationNone) << 2 << true << true
                                                  << QStringList{u"pickerSection"_qs, u"pickerOptions"_qs};
        QTest::newRow("on, format 1") << full << 1 << false << false << QStringList{u"libraryAccessNote"_qs};
        // Value -1 makes the test pass a null record, so the version 0 is not used. The picker
        // section does not depend on a consent record.
        QTest::newRow("picker only, no options") << -1 << 0 << true << false << QStringList{u"pickerSection"_qs};
    }
    void photosSections()
    {
        QFETCH(int, value);
        QFETCH(int, version);
        QFETCH(bool, hasPicker);
        QFETCH(bool, pickerOptions);
        QFETCH(QStringList, shown);
        const Platform::KonsaRecordPtr record = value < 0 ? nullptr : put(kKonsaServicePhotos, value, version);
        PrivacyPhotoItem item(path, kApp, record, hasPicker, pickerOptions);
        QmlTestView view;
        QVERIFY(view.load(kPhotosSheet, with(&item)));
        for (const QString& section : {u"accessLevels"_qs, u"libraryAccessNote"_qs, u"pickerSection"_qs, u"pickerOptions"_qs}) {
            QQuickItem* found = view.find(section);
            // A section that is not shown must still exist, merely invisible. A missing one fails
            // here, so a renamed object cannot pass as hidden.
            QVERIFY2(found, qPrintable(section));
            QVERIFY2(found->isVisible() == shown.contains(section), qPrintable(section));
        }
    }

    // The level, the reset, an option and Return.
    void photosChoices()
    {
        // The item has used the picker and has options from the start, so only full access keeps
        // the picker section hidden until the level changes.
        PrivacyPhotoItem item(path, kApp, put(kKonsaServicePhotos, Platform::kKonsaAuthorizationFull, 2), true, true);
        item.showOptions();
        QmlTestView view;
        QVERIFY(view.load(kPhotosSheet, with(&item)));
        QCOMPARE(view.find(u"photosOptionsTitle"_qs)->property("text").toString(), u"Photos access of “Pixo”"_qs);
        QVERIFY(view.find(u"photosLevel_0"_qs)->property("checked").toBool());
        QVERIFY(!view.find(u"pickerSection"_qs)->isVisible());

        QmlTestView::click(view.find(u"photosLevel_1"_qs));
        // Choice 0 is full access and choice 1 is limited, as the stored value and the item's
        // level both show after the click.
        QTRY_COMPARE(stored(kKonsaServicePhotos)->authorizationValue, int(Platform::kKonsaAuthorizationLimited));
        QCOMPARE(item.accessLevel(), 1);
        QTRY_VERIFY(view.find(u"pickerSection"_qs)->isVisible());  // no longer full access

        QmlTestView::click(view.find(u"resetButton"_qs));
        QTRY_VERIFY(Platform::actions().recorded().contains(u"reset limited library selection of "_qs + kApp));

        QmlTestView::click(view.find(u"includeLocation"_qs));
        QVERIFY(!item.pickerIncludesLocation());
        // The stored flag runs opposite to the item's property: location was included, the click
        // leaves it out, and true is stored. It lies two maps deep, first by the app's identifier
        // and then by the option's key.
        QTRY_COMPARE(Platform::defaults()
                         .value(PrivacyPhotoItem::kPickerDefaultsSuiteName, PrivacyPhotoItem::kPickerOptionsMetadataKey)
                         .toMap().value(kApp).toMap().value(PrivacyPhotoItem::kPickerOptionsLocationKey),
                     QVariant(true));

        QVERIFY(item.hasDetailsView());
        QTest::keyClick(view.window(), Qt::Key_Return);
        QVERIFY(!item.hasDetailsView());
    }

    // A level outside the sheet's two choices selects neither; a choice writes its value, the
    // choice already made writes nothing; Done closes.
    void calendarChoices()
    {
        // A limited record gives level 1, for which this sheet has no button; its buttons are 0
        // for full access and 2 for add only. That is why neither is checked at first.
        PrivacyCalendarItem item(path, put(kKonsaServiceCalendar, Platform::kKonsaAuthorizationLimited, 2));
        QCOMPARE(item.accessLevel(), 1);
        item.showCalendarOptions();
        QmlTestView view;
        QVERIFY(view.load(kCalendarSheet, with(&item)));
        QCOMPARE(view.find(u"calendarOptionsTitle"_qs)->property("text").toString(), u"Calendar access of “Pixo”"_qs);
        QVERIFY(!view.find(u"calendarLevel_0"_qs)->property("checked").toBool());
        QVERIFY(!view.find(u"calendarLevel_2"_qs)->property("checked").toBool());

        int writes = 0;
        QObject context;
        // The store announces its writes with this notification, so counting them reveals a write
        // that would leave the same value behind and could not be seen in the record.
        Platform::systemCenter().addObserver(Platform::KonsaService::kAccessChangedNotification, &context,
                                             [&](const QString&, const QVariantMap&) { ++writes; });
        QmlTestView::click(view.find(u"calendarLevel_2"_qs));
        QTRY_COMPARE(stored(kKonsaServiceCalendar)->authorizationValue, int(Platform::kKonsaAuthorizationAddOnly));
        QmlTestView::click(view.find(u"calendarLevel_0"_qs));
        QTRY_COMPARE(stored(kKonsaServiceCalendar)->authorizationValue, int(Platform::kKonsaAuthorizationFull));
        QVERIFY(view.find(u"calendarLevel_0"_qs)->property("checked").toBool());
        // Both writes' notices have arrived before the choice already made is clicked again.
        QTRY_COMPARE(writes, 2);
        // The counter starts again only after both earlier notices are in; a late one would
        // otherwise be taken for a write by the next click.
        writes = 0;
        QmlTestView::click(view.find(u"calendarLevel_0"_qs));
        // A write the click began would have ended, and its notice been delivered.
        QThreadPool::globalInstance()->waitForDone();
        // The order matters: a write on the pool posts its notice as it ends, so the pool is
        // emptied first and the posted calls are delivered after that. Only then does a count of 0
        // prove that nothing was written.
        QVERIFY(waitForPostedCalls());
        QCOMPARE(item.accessLevel(), 0);
        QCOMPARE(writes, 0);

        QVERIFY(item.hasDetailsView());
        QmlTestView::click(view.find(u"doneButton"_qs));
        QVERIFY(!item.hasDetailsView());
    }

    // Return and Enter close each sheet as the page shows it: in the row's popup, opened from the
    // row's options button or by turning access on.
    void keyClosesSheetOfPage_data()
    {
        QTest::addColumn<bool>("photos");
        QTest::addColumn<bool>("fromSwitch");
        QTest::addColumn<int>("key");
        // Return and Enter are different keys to Qt, the main one and the keypad's, so both are
        // tried on each sheet.
        for (const bool photos : {true, false}) {
            const char* sheet = photos ? "photos" : "calendar";
            QTest::addRow("%s, options button, Return", sheet) << photos << false << int(Qt::Key_Return);
            QTest::addRow("%s, options button, Enter", sheet) << photos << false << int(Qt::Key_Enter);
            QTest::addRow("%s, access turned on, Return", sheet) << photos << true << int(Qt::Key_Return);
        }
    }
    void keyClosesSheetOfPage()
    {
        QFETCH(bool, photos);
        QFETCH(bool, fromSwitch);
        QFETCH(int, key);
        const QString konsaID = photos ? kKonsaServicePhotos : kKonsaServiceCalendar;
        // The switch can only turn access on if it starts off, while the options button is
        // expected to be enabled for a row that has access. The starting value therefore follows
        // the way the sheet is opened.
        put(konsaID, fromSwitch ? Platform::kKonsaAuthorizationNone : Platform::kKonsaAuthorizationFull, 2);
        std::unique_ptr<KonsaAuthService> service;
        if (photos)
            service = std::make_unique<PrivacyPhotosService>();
        else
            service = std::make_unique<KonsaAuthService>(kKonsaServiceCalendar, u"CALENDARS"_qs,
                                                         PrivacyService::IconSource::none(), false, std::nullopt,
                                                         KonsaAuthService::itemType<PrivacyCalendarItem>());
        QmlTestView view;
        // The view loads paths relative to the module, as in the sheet constants above, so
        // everything up to and including the first "/Sentiva/" is cut off. A source ending in
        // "/Sentiva/Extension/Page.qml" becomes "Extension/Page.qml".
        QVERIFY(view.load(service->contentView().source.toString().section(u"/Sentiva/"_qs, 1), with(service.get())));
        // The rows arrive after the page is loaded. The wait also guards the next line, since
        // first() must not be called on an empty list.
        QTRY_VERIFY(view.find(u"Pixo_Toggle"_qs));
        PrivacyItem* row = service->appList().first();
        if (fromSwitch) {
            // Turning access on opens the sheet by itself; no click on the options button follows.
            QmlTestView::click(view.find(u"Pixo_Toggle"_qs));
        } else {
            QQuickItem* options = view.find(u"detailsButton"_qs);
            QVERIFY(options->isEnabled());
            QmlTestView::click(options);
        }
        QTRY_VERIFY(row->hasDetailsView());
        // The popup's content appears some time after the row asks for it, so the button is looked
        // up afresh on each try and may be null at first.
        QTRY_VERIFY(view.find(u"doneButton"_qs) && view.find(u"doneButton"_qs)->isVisible());
        QTest::keyClick(view.window(), Qt::Key(key));
        QTRY_VERIFY(!row->hasDetailsView());
        // Closing takes the sheet out of the page altogether, so the button can no longer be
        // found, rather than being found hidden.
        QTRY_VERIFY(!view.find(u"doneButton"_qs));
    }
};

QTEST_MAIN(TestOptionsSheets)
#include "tst_OptionsSheets.moc"
