// The sensitive-content and cloud-search rows' services against a simulated machine: start
// values, refreshes, every settings change applied on its own, and the status that a failed
// query keeps.

#include "TestMachine.h"

#include "Privacy/OtherSettings/CloudSearchReportService.h"
#include "Privacy/OtherSettings/PrivacyNudityDetectionService.h"
#include "Support/Localization.h"

#include "Platform/Simulated/SimulatedCloudSearchReport.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedSensitiveContentPreferences.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Preferences = Simulated::SimulatedSensitiveContentPreferences;

// Writes one preference and returns once its announcement has been handed on, so a test can build
// or query a service straight after. A failed write fails the test through the QVERIFY2 here,
// which returns from this helper alone.
void set(TestMachine& machine, const QString& key, bool value)
{
    QString error;
    QString unannounced;
    QVERIFY2(machine.platform().sensitiveContent().setValue(key, value, &error, &unannounced), qPrintable(error));
    // The change's announcement passes from the machine's center to the process's own.
    QCoreApplication::processEvents();
    // The announcement makes two hops, and the first pass may do no more than queue the second,
    // hence another pass.
    QCoreApplication::processEvents();
}

// Loads the status and says when the load ended.
QCoro::Task<> load(CloudSearchReportService* service, bool* done)
{
    // The callers drop the returned task and the coroutine carries on by itself, so the service
    // and the flag must live until it resumes here. The tests wait for the flag before they look
    // at the result.
    co_await service->loadStatus();
    *done = true;
}

} // namespace

// Each test builds its own machine before the service, because the services take no machine as an
// argument and the machine has to be there first. Being declared first, it is also destroyed last.
class TestReportRowServices : public QObject {
    Q_OBJECT

private slots:
    // The label checks compare the words On and Off, so the catalogue has to be loaded before any
    // of them runs.
    void initTestCase() { loadCatalogue(); }

    void sensitiveContentStartsUnavailable()
    {
        TestMachine machine;
        set(machine, Preferences::kFeatureEnabledKey, true);
        PrivacyNudityDetectionService service;
        // The feature is already on in the store, yet the service reports false: construction does
        // not take the value over, a refresh does.
        QVERIFY(!service.isAvailable());
        QVERIFY(!service.rowEnabled());
        QVERIFY(service.nudityDetectionEnabledLabel().isEmpty());
        QCOMPARE(service.id(), u"Sensitive Content Warning"_qs);
        QCOMPARE(service.iconTypeID(), machine.platform().sensitiveContent().rowIconIdentifier());
        QCOMPARE(service.elementKey(), std::optional<QStringList>(QStringList{u"Privacy_NudityDetection"_qs}));
    }

    // Without the flag availability stays as it was; the row and the label are read each time.
    void refreshWithAndWithoutAvailability()
    {
        TestMachine machine;
        set(machine, Preferences::kFeatureEnabledKey, true);
        set(machine, Preferences::kEnabledKey, true);
        PrivacyNudityDetectionService service;
        QSignalSpy label(&service, &PrivacyNudityDetectionService::nudityDetectionEnabledLabelChanged);
        service.refreshNudityDetection(false);
        // The refresh answers later, and the label's signal serves as the sign that it has ended.
        // Availability is still false afterwards although the feature is on, because the flag was
        // false.
        QTRY_COMPARE(label.count(), 1);
        QVERIFY(!service.isAvailable());
        QVERIFY(service.rowEnabled());
        QCOMPARE(service.nudityDetectionEnabledLabel(), u"On"_qs);

        service.refreshNudityDetection(true);
        // The label was On before and is On again, so the signal marks each refresh and not a
        // changed text.
        QTRY_COMPARE(label.count(), 2);
        QVERIFY(service.isAvailable());

        set(machine, Preferences::kFeatureEnabledKey, false);
        set(machine, Preferences::kRowEnabledKey, false);
        service.refreshNudityDetection(false);
        // The two writes above are announced as well and the service applies announced changes by
        // itself, so the number of label signals is no longer fixed here. The test waits for the
        // value instead.
        QTRY_VERIFY(!service.rowEnabled());
        QVERIFY(service.isAvailable());
        QVERIFY(!service.mainFooterText().isEmpty());
        service.refreshNudityDetection(true);
        QTRY_VERIFY(!service.isAvailable());
    }

    // Each change, from any sender, is applied on its own and announces both fields; none is
    // merged with the next; availability is not read.
    void everyChangeIsApplied()
    {
        TestMachine machine;
        set(machine, Preferences::kFeatureEnabledKey, true);
        PrivacyNudityDetectionService service;
        QSignalSpy row(&service, &PrivacyNudityDetectionService::rowEnabledChanged);
        QSignalSpy label(&service, &PrivacyNudityDetectionService::nudityDetectionEnabledLabelChanged);
        const QString name = QString::fromLatin1(Platform::SensitiveContentPreferences::effectiveStoreChangedNotification);
        machine.platform().localCenter().post(name, {{u"from"_qs, u"elsewhere"_qs}});
        machine.platform().localCenter().post(name);
        // Two posts give two signals for each field, though neither post alters a value. No row or
        // label key was set on this machine, so the row is enabled and the label is Off by
        // default.
        QTRY_COMPARE(label.count(), 2);
        QCOMPARE(row.count(), 2);
        QVERIFY(service.rowEnabled());
        QCOMPARE(service.nudityDetectionEnabledLabel(), u"Off"_qs);
        QVERIFY(!service.isAvailable());

        // Another process's change reaches the running pane.
        QCOMPARE(machine.dovractl({u"sensitive-content"_qs, u"row"_qs, u"disabled"_qs}), 0);
        // The tool's change is picked up from the journal, and polling it here delivers the change
        // at once.
        machine.platform().systemCenter().pollJournal();
        QTRY_VERIFY(!service.rowEnabled());
        QCOMPARE(machine.dovractl({u"sensitive-content"_qs, u"on"_qs}), 0);
        machine.platform().systemCenter().pollJournal();
        QTRY_COMPARE(service.nudityDetectionEnabledLabel(), u"On"_qs);
    }

    void sensitiveContentPageIsThePlatforms()
    {
        TestMachine machine;
        PrivacyNudityDetectionService service;
        const ServiceContentView view = service.contentView();
        QVERIFY(!view.isEmpty());
        QCOMPARE(view.model.data(), static_cast<QObject*>(&machine.platform().sensitiveContent()));
    }

    void cloudSearchStatus_data()
    {
        QTest::addColumn<QString>("state");  // as dovractl sets it
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("on");
        QTest::newRow("never set") << QString() << false << false;
        QTest::newRow("hidden") << u"hidden"_qs << false << false;
        QTest::newRow("off") << u"off"_qs << true << false;
        QTest::newRow("on") << u"on"_qs << true << true;
        QTest::newRow("query fails") << u"fails"_qs << false << false;
    }
    void cloudSearchStatus()
    {
        QFETCH(QString, state);
        TestMachine machine;
        if (!state.isEmpty())
            QCOMPARE(machine.dovractl({u"report"_qs, u"cloud-search"_qs, state}), 0);
        CloudSearchReportService service;
        QVERIFY(!service.isReportVisible());
        bool done = false;
        load(&service, &done);
        QTRY_VERIFY(done);
        QTEST(service.isReportVisible(), "visible");
        QTEST(service.isReportOn(), "on");
        // Visible and on are false both for a status never set and for a failed query. Only the
        // missing status tells the two apart.
        QCOMPARE(service.status().has_value(), state != u"fails"_qs);
    }

    // A failed query after a good one keeps what was loaded.
    void cloudSearchFailureKeepsTheStatus()
    {
        TestMachine machine;
        QCOMPARE(machine.dovractl({u"report"_qs, u"cloud-search"_qs, u"on"_qs}), 0);
        CloudSearchReportService service;
        QSignalSpy changed(&service, &CloudSearchReportService::statusChanged);
        service.loadStatus();
        QTRY_VERIFY(service.isReportOn());
        QCOMPARE(machine.dovractl({u"report"_qs, u"cloud-search"_qs, u"fails"_qs}), 0);
        // The status is expected to stay the same, so there is no value to wait for, and the flag
        // has to show that the second query ended.
        bool done = false;
        load(&service, &done);
        QTRY_VERIFY(done);
        QVERIFY(service.isReportOn());
        // The single signal comes from the first load; the failed one announces nothing.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service.pageSource().isEmpty(), false);
        QCOMPARE(service.pageModel(), static_cast<QObject*>(&machine.platform().cloudSearchReport()));
    }
};

QTEST_MAIN(TestReportRowServices)
#include "tst_ReportRowServices.moc"
