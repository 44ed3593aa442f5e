// The Location Access Report page offscreen: the owner's authentication on first appearance and
// its 420-second period, the picker with its two confirmations, the description, and the export
// of exactly what the recorder wrote.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "SavePanelWindow.h"
#include "TestMachine.h"

#include "Authentication/DeviceOwnerAuthenticationWindow.h"
#include "Export/FileExporterPresenter.h"
#include "Export/JSONDataExportButton.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Support/Localization.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using State = LocationAccessReportModel::SupportedStates;

namespace {

const QByteArray kOwnerPassword = "owner horse";
// Checking a password is slow by design, and slower on a busy machine.
constexpr int kPasswordCheck = 60000;
const QByteArray kActivity = "{\"LocationAccessActivity\":[{\"BundleId\":\"com.example.maps\"}]}\n";

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

enum class Owner { answers, cancels };

// A machine whose recorder keeps `days`, the service, and its page loaded over it with the
// owner's answer to the first authentication queued.
struct Fixture {
    TestMachine machine;
    std::unique_ptr<LocationAccessReportService> service;
    QmlTestView view;  // the page goes before its service

    explicit Fixture(int days)
    {
        QString error;
        if (!machine.platform().directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error)
            || !machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs)
            || !recording().setInterval(days, &error) || !recording().setActivity(kActivity, &error))
            qFatal("cannot set up the machine: %s", qPrintable(error));
    }
    bool load(Owner owner)
    {
        if (owner == Owner::answers)
            prompts().answerNextPrompt(QString(), kOwnerPassword);
        else
            prompts().cancelNextPrompt();
        service = std::make_unique<LocationAccessReportService>();
        return view.load(u"Extension/Privacy/Location/LocationAccessReportServiceView.qml"_qs,
                         {{u"model"_qs, QVariant::fromValue<QObject*>(service.get())}});
    }
    Simulated::SimulatedLocationAccessRecording& recording() { return machine.platform().location().accessRecording(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
    LocationAccessReportModel* model() const { return service->viewModel(); }
    DialogFileExporterPresenter* presenter() const
    {
        return qobject_cast<DialogFileExporterPresenter*>(service->exportButton()->presenter());
    }
    QQuickItem* find(const QString& name) const { return view.find(name); }
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    DeviceOwnerAuthenticationWindow::State authentication() const
    {
        auto* window = find(u"LocationAccessReportOwnerAuthentication"_qs)->findChild<DeviceOwnerAuthenticationWindow*>();
        return window ? window->state() : DeviceOwnerAuthenticationWindow::State::New;
    }
    QQuickItem* picker() const { return find(u"LocationAccessReportPicker"_qs); }
    int pickerIndex() const { return picker()->property("currentIndex").toInt(); }
    // The user picks the entry.
    void choose(State state)
    {
        const int index = int(LocationAccessReportModel::allCases().indexOf(state));
        picker()->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(picker(), "activated", Q_ARG(int, index));
    }
    bool exportEnabled() const
    {
        QQuickItem* button = find(u"ExportButton"_qs);
        return button && button->isEnabled();
    }
    QString description() const { return find(u"LocationAccessReportDescription"_qs)->property("text").toString(); }
    bool alertShown(const QString& alert) const { return shown(alert + u"Message"_qs); }
    void press(const QString& name) const { QmlTestView::click(find(name)); }
};

} // namespace

class TestLocationAccessReportServiceView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    // Seven days and the owner authenticated: the export is offered until the period ends,
    // and not again while the page stays.
    void exportOfferedForThePeriod()
    {
        Fixture f(7);
        QVERIFY(f.load(Owner::answers));
        QTRY_VERIFY_WITH_TIMEOUT(f.exportEnabled(), kPasswordCheck);
        QCOMPARE(f.pickerIndex(), 1);
        QCOMPARE(f.picker()->property("displayText").toString(), u"7 days"_qs);
        QCOMPARE(f.description(), qtTrId("LOCATION_ACCESS_REPORT_DESCRIPTION_ON"));
        QCOMPARE(f.prompts().promptsBegun(), 1);

        f.machine.advance(419s);
        QVERIFY(f.exportEnabled());
        f.machine.advance(1s);
        QVERIFY(!f.exportEnabled());
        f.machine.advance(840s);
        f.view.root()->setVisible(false);
        f.view.root()->setVisible(true);
        QVERIFY(!f.exportEnabled());
        QCOMPARE(f.prompts().promptsBegun(), 1);
    }

    // Cancelled: the picker and the alerts still work, the export stays off, and showing the
    // page again asks nothing.
    void cancelledAuthentication()
    {
        Fixture f(7);
        QVERIFY(f.load(Owner::cancels));
        QTRY_COMPARE_WITH_TIMEOUT(f.authentication(), DeviceOwnerAuthenticationWindow::State::NotAuthenticated, kPasswordCheck);
        QVERIFY(!f.exportEnabled());

        f.choose(State::sixMonths);
        QTRY_COMPARE(f.pickerIndex(), 0);
        QCOMPARE(f.recording().interval(), 180);
        f.choose(State::off);
        QTRY_VERIFY(f.alertShown(u"LocationAccessReportStopAlert"_qs));
        f.press(u"LocationAccessReportStopAlertCancel"_qs);
        QTRY_VERIFY(!f.alertShown(u"LocationAccessReportStopAlert"_qs));

        f.view.root()->setVisible(false);
        f.view.root()->setVisible(true);
        QTest::qWait(20);
        QCOMPARE(f.prompts().promptsBegun(), 1);
        QVERIFY(!f.exportEnabled());
    }

    // "7 Days" from six months asks first: Return confirms, Cancel keeps six months.
    void sevenDaysFromSixMonthsAsks_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Return confirms") << true;
        QTest::newRow("Cancel keeps six months") << false;
    }
    void sevenDaysFromSixMonthsAsks()
    {
        QFETCH(bool, confirm);
        Fixture f(180);
        const QDateTime now = f.machine.platform().clock().now().toUTC();
        const QByteArray activity = "{\"LocationAccessActivity\":[{\"BundleId\":\"com.example.old\",\"Accessed\":\""
                                    + now.addDays(-30).toString(Qt::ISODate).toLatin1()
                                    + "\"},{\"BundleId\":\"com.example.new\",\"Accessed\":\""
                                    + now.addDays(-2).toString(Qt::ISODate).toLatin1() + "\"}]}";
        QVERIFY(f.recording().setActivity(activity));
        QVERIFY(f.load(Owner::answers));
        QTRY_COMPARE(f.pickerIndex(), 0);

        f.choose(State::sevenDays);
        QTRY_VERIFY(f.alertShown(u"LocationAccessReportChangeAlert"_qs));
        QCOMPARE(f.pickerIndex(), 0);  // the recorder's state while the alert is up
        QCOMPARE(f.recording().interval(), 180);
        if (confirm)
            QTest::keyClick(f.view.window(), Qt::Key_Return);
        else
            f.press(u"LocationAccessReportChangeAlertCancel"_qs);
        QTRY_VERIFY(!f.alertShown(u"LocationAccessReportChangeAlert"_qs));
        QVERIFY(!f.model()->presentChangeDurationReportAlert());
        f.recording().waitForIdle();
        QCOMPARE(f.recording().interval(), confirm ? 7 : 180);
        // "older than seven days is deleted"
        const QByteArray kept = fileBytes(f.recording().activityFile());
        QCOMPARE(kept.contains("com.example.old"), !confirm);
        QVERIFY(kept.contains("com.example.new"));
        QTRY_COMPARE(f.pickerIndex(), confirm ? 1 : 0);
        QCOMPARE(f.description(), qtTrId("LOCATION_ACCESS_REPORT_DESCRIPTION_ON"));
    }

    // "Off" asks in every state; Cancel changes nothing, Turn Off stops recording.
    void offAlwaysAsks_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("from six months, cancelled") << 180 << false;
        QTest::newRow("from off, cancelled") << 0 << false;
        QTest::newRow("from seven days, turned off") << 7 << true;
    }
    void offAlwaysAsks()
    {
        QFETCH(int, days);
        QFETCH(bool, confirm);
        Fixture f(days);
        QVERIFY(f.load(Owner::answers));
        const int index = int(LocationAccessReportModel::allCases().indexOf(LocationAccessReportModel::stateForInterval(days)));
        QTRY_COMPARE(f.pickerIndex(), index);

        f.choose(State::off);
        QTRY_VERIFY(f.alertShown(u"LocationAccessReportStopAlert"_qs));
        QCOMPARE(f.pickerIndex(), index);
        f.press(confirm ? u"LocationAccessReportStopAlertConfirm"_qs : u"LocationAccessReportStopAlertCancel"_qs);
        QTRY_VERIFY(!f.alertShown(u"LocationAccessReportStopAlert"_qs));
        QVERIFY(!f.model()->presentStopRecordingAlert());
        f.recording().waitForIdle();
        QCOMPARE(f.recording().interval(), confirm ? 0 : days);
        // "the record kept so far is deleted"
        QCOMPARE(QFile::exists(f.recording().activityFile()), !confirm);
        QTRY_COMPARE(f.pickerIndex(), confirm ? 2 : index);
        QTRY_COMPARE(f.description(), qtTrId(confirm || days == 0 ? "LOCATION_ACCESS_REPORT_DESCRIPTION_OFF"
                                                                  : "LOCATION_ACCESS_REPORT_DESCRIPTION_ON"));
    }

    // Authenticated while off: no export until the recorder reports seven days, which "7 Days"
    // sets at once.
    void sevenDaysFromOffEnablesTheExport()
    {
        Fixture f(0);
        QVERIFY(f.load(Owner::answers));
        QTRY_COMPARE_WITH_TIMEOUT(f.authentication(), DeviceOwnerAuthenticationWindow::State::Authenticated, kPasswordCheck);
        QVERIFY(!f.exportEnabled());
        QCOMPARE(f.description(), qtTrId("LOCATION_ACCESS_REPORT_DESCRIPTION_OFF"));
        f.choose(State::sevenDays);
        QTRY_VERIFY(f.exportEnabled());
        QVERIFY(!f.alertShown(u"LocationAccessReportChangeAlert"_qs));
        QCOMPARE(f.recording().interval(), 7);
        QCOMPARE(f.pickerIndex(), 1);
    }

    // The save panel shows the Documents folder and the proposed name; Save writes the
    // recorder's bytes there. No file from the recorder: no panel. Bytes that are no text: a
    // failure, the file saved before kept.
    void exportSavesTheRecordersBytes()
    {
        TemporaryDocuments documents;
        Fixture f(7);
        QVERIFY(f.load(Owner::answers));
        QTRY_VERIFY_WITH_TIMEOUT(f.exportEnabled(), kPasswordCheck);
        LogCapture log;
        const QString target = documents.filePath(u"Location_Access_Report_DovraOS.json"_qs);

        f.press(u"ExportButton"_qs);
        QTRY_VERIFY(SavePanelWindow::shown());
        QCOMPARE(SavePanelWindow::folder(), documents.path());
        QCOMPARE(SavePanelWindow::name(), u"Location_Access_Report_DovraOS.json"_qs);
        QCOMPARE(SavePanelWindow::saveTitle(), u"Save"_qs);
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(!f.service->exportButton()->busy());
        QVERIFY(!SavePanelWindow::shown());
        QCOMPARE(fileBytes(target), kActivity);
        // Nothing but the file the user chose: the recorder's export is gone.
        QCOMPARE(QDir(f.recording().exportsDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{target.section(u'/', -1)});

        f.recording().failNextExport();
        f.press(u"ExportButton"_qs);
        QTRY_VERIFY(!f.service->exportButton()->busy());
        QVERIFY(!f.presenter()->active());

        QVERIFY(f.recording().setActivity("{\"a\":\"\xff\"}"));
        f.press(u"ExportButton"_qs);
        QTRY_VERIFY(!f.service->exportButton()->busy());
        QVERIFY(!f.presenter()->active());
        QVERIFY(!log.messages().filter(u"Export failed with error"_qs).isEmpty());
        QCOMPARE(fileBytes(target), kActivity);
    }
};

QTEST_MAIN(TestLocationAccessReportServiceView)
#include "tst_LocationAccessReportServiceView.moc"
