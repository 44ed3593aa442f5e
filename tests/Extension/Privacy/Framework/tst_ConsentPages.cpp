// Consent pages open offscreen while the consent database changes underneath them, as the
// platform's tools change it: every control shows the stored value after each reload, a change
// of a row reaches every record the row shows, and removals reach the records where they are.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/Framework/KonsaService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/AlertManager.h"
#include "Support/Localization.h"
#include "Support/PendingLoads.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using WriteResult = Simulated::SimulatedKonsaService::WriteResult;
using namespace KonsaServiceID;
using namespace std::chrono_literals;

namespace {

const QByteArray kAdminPassword = "correct horse";
const QString kServiceView = u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs;
const QString kAuthItemView = u"Extension/Privacy/Framework/Rows/ApplicationKonsaAuthItemView.qml"_qs;

QVariantMap with(QObject* model)
{
    return {{u"model"_qs, QVariant::fromValue(model)}};
}

PrivacyService* providerService(const QString& id)
{
    return PrivacyServicesProvider::shared().serviceWithID(id);
}

Platform::KonsaIdentity bundle(const QString& id)
{
    return {id, Platform::kKonsaIdentityBundleIdentifier};
}

Platform::KonsaIdentity path(const QString& path)
{
    return {path, Platform::kKonsaIdentityPath};
}

// Nothing is being read or built: every reload begun so far has read the records to the end and
// every service has had them. A write posts its change before its outcome reaches the page, so
// once the page shows the outcome, the reload the write brought has begun.
bool recordsSettled()
{
    return !PrivacyServicesProvider::shared().readingRecords() && PendingLoads::shared().settled();
}

// A reload has begun and ended since the spy was made, and nothing is left of it.
bool reloaded(const QSignalSpy& reading)
{
    return reading.count() >= 2 && recordsSettled();
}

} // namespace

class TestConsentPages : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    Simulated::SimulatedKonsaService* konsa = nullptr;

    QString install(const QString& bundleID, const QString& name)
    {
        return machine->platform().workspace().installApplication(bundleID, name);
    }
    void put(const QString& service, const Platform::KonsaIdentity& subject, int value,
             std::optional<bool> managed = std::nullopt, std::optional<bool> standardUser = std::nullopt)
    {
        Stored record = Stored::make(service, subject, value, managed);
        record.allowStandardUser = standardUser;
        QCOMPARE(konsa->put(record), WriteResult::Done);
    }
    // The stored record of a subject, or null.
    Platform::KonsaRecordPtr stored(const QString& service, const Platform::KonsaIdentity& subject)
    {
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(service)) {
            if (record->subject == subject)
                return record;
        }
        return nullptr;
    }
    int storedValue(const QString& service, const Platform::KonsaIdentity& subject)
    {
        const Platform::KonsaRecordPtr record = stored(service, subject);
        return record ? record->authorizationValue : -1;
    }

private slots:
    void initTestCase()
    {
        loadCatalogue();
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        QString error;
        QVERIFY2(machine->platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error),
                 qPrintable(error));
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }

    void cleanup() { AlertManager::shared().resetForTesting(); }

    void cleanupTestCase() { machine.reset(); }

    // Access-level rows are kept across reloads; the switch and the picker take the value read,
    // not only the status line.
    void accessLevelControlsFollowReloads_data()
    {
        QTest::addColumn<QString>("serviceID");
        QTest::addColumn<QString>("konsaID");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("before");
        QTest::addColumn<QVariant>("shownBefore");
        QTest::addColumn<int>("after");
        QTest::addColumn<QVariant>("shownAfter");
        // The picker lists ask, allow, deny.
        QTest::newRow("calendar switch") << u"CALENDARS"_qs << kKonsaServiceCalendar << u"_Toggle"_qs << QByteArray("checked")
                                         << int(Platform::kKonsaAuthorizationFull) << QVariant(true)
                                         << int(Platform::kKonsaAuthorizationNone) << QVariant(false);
        QTest::newRow("calendar switch on") << u"CALENDARS"_qs << kKonsaServiceCalendar << u"_Toggle"_qs
                                            << QByteArray("checked") << int(Platform::kKonsaAuthorizationNone)
                                            << QVariant(false) << int(Platform::kKonsaAuthorizationAddOnly) << QVariant(true);
        QTest::newRow("pasteboard picker") << u"PASTEBOARD_ACCESS"_qs << kKonsaServicePasteboard << u"_Picker"_qs
                                           << QByteArray("currentIndex") << int(Platform::kKonsaAuthorizationFull)
                                           << QVariant(1) << int(Platform::kKonsaAuthorizationNone) << QVariant(2);
    }

    void accessLevelControlsFollowReloads()
    {
        QFETCH(QString, serviceID);
        QFETCH(QString, konsaID);
        QFETCH(QString, control);
        QFETCH(QByteArray, property);
        QFETCH(int, before);
        QFETCH(QVariant, shownBefore);
        QFETCH(int, after);
        QFETCH(QVariant, shownAfter);
        const QString name = u"Levels "_qs + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString id = u"com.levels."_qs + QString::number(qHash(name));
        install(id, name);
        put(konsaID, bundle(id), before);

        auto* service = qobject_cast<KonsaAuthService*>(providerService(serviceID));
        QVERIFY(service);
        service->contentView();
        QmlTestView view;
        QVERIFY(view.load(kAuthItemView, with(service)));
        QTRY_VERIFY(view.find(name + control));
        QTRY_COMPARE(view.find(name + control)->property(property), shownBefore);
        const QObject* row = nullptr;
        for (const ApplicationItem* item : service->appList())
            row = item->name() == name ? item : row;
        QVERIFY(row);

        put(konsaID, bundle(id), after);  // as `dovractl konsa set` does
        QTRY_COMPARE(view.find(name + control)->property(property), shownAfter);
        QCOMPARE(storedValue(konsaID, bundle(id)), after);  // read, not written back
        bool same = false;
        for (const ApplicationItem* item : service->appList())
            same |= item == row;
        QVERIFY(same);  // the same row, given the new record
    }

    // A managed record locks its row and shows the notice, on switch rows and access-level rows
    // alike, unless it lets standard users change it: then the database takes the change and
    // the record keeps both flags.
    void managedRecordsLockTheirRows_data()
    {
        QTest::addColumn<QString>("serviceID");
        QTest::addColumn<QString>("konsaID");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("standardUser");
        QTest::newRow("camera, managed") << u"CAMERA"_qs << kKonsaServiceCamera << kServiceView << false;
        QTest::newRow("camera, managed for standard users") << u"CAMERA"_qs << kKonsaServiceCamera << kServiceView << true;
        QTest::newRow("calendars, managed") << u"CALENDARS"_qs << kKonsaServiceCalendar << kAuthItemView << false;
        QTest::newRow("calendars, managed for standard users")
            << u"CALENDARS"_qs << kKonsaServiceCalendar << kAuthItemView << true;
    }

    void managedRecordsLockTheirRows()
    {
        QFETCH(QString, serviceID);
        QFETCH(QString, konsaID);
        QFETCH(QString, page);
        QFETCH(bool, standardUser);
        const QString name = (standardUser ? u"Shared "_qs : u"Locked "_qs) + serviceID;
        const QString id = u"com.managed."_qs + QString::number(qHash(name));
        install(id, name);
        put(konsaID, bundle(id), Platform::kKonsaAuthorizationFull, true, standardUser);

        PrivacyService* service = providerService(serviceID);
        QVERIFY(service);
        service->contentView();
        QmlTestView view;
        QVERIFY(view.load(page, with(service)));
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = view.find(name + u"_Toggle"_qs)));
        QTRY_VERIFY(view.find(name + u"_Managed"_qs) && view.find(name + u"_Managed"_qs)->isVisible());
        // The notice stands alone under the title: its text begins with its first word.
        const QString notice = view.find(u"managedNoticeText"_qs)->property("text").toString();
        QVERIFY2(!notice.isEmpty() && !notice.front().isSpace(), qPrintable(u"“%1”"_qs.arg(notice)));
        QCOMPARE(toggle->isEnabled(), standardUser);
        QVERIFY(toggle->property("checked").toBool());

        QSignalSpy reading(&PrivacyServicesProvider::shared(), &PrivacyServicesProvider::readingRecordsChanged);
        QmlTestView::click(toggle);
        if (standardUser) {
            QTRY_COMPARE(storedValue(konsaID, bundle(id)), int(Platform::kKonsaAuthorizationNone));
            const Platform::KonsaRecordPtr record = stored(konsaID, bundle(id));
            QVERIFY(record->nonModifiable);
            QVERIFY(record->allowStandardUserToSetSystemService);
            QTRY_VERIFY(view.find(name + u"_Toggle"_qs)->isEnabled() && reloaded(reading));
        } else {
            // Time for a write the locked switch must not make, and the reload it would bring.
            QTest::qWait(int(KonsaService::kRecordsDebounce.count()) * 2);
        }
        const bool shown = !standardUser;
        QTRY_COMPARE(view.find(name + u"_Toggle"_qs)->property("checked").toBool(), shown);
        QCOMPARE(storedValue(konsaID, bundle(id)), shown ? int(Platform::kKonsaAuthorizationFull)
                                                         : int(Platform::kKonsaAuthorizationNone));
    }

    // An app with a record by bundle and one by path shows one row; turning it on or off writes
    // both records, so the row keeps the chosen value after the reload.
    void mergedRowWritesEveryRecord()
    {
        const QString appPath = install(u"com.merged.app"_qs, u"Merged"_qs);
        put(kKonsaServiceCamera, bundle(u"com.merged.app"_qs), Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceCamera, path(appPath), Platform::kKonsaAuthorizationNone);
        auto* camera = qobject_cast<KonsaService*>(providerService(u"CAMERA"_qs));
        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(camera)));
        QTRY_VERIFY(view.find(u"Merged_Toggle"_qs));
        QVERIFY(!view.find(u"Merged_Toggle"_qs)->property("checked").toBool());  // the lower of the two

        for (const bool on : {true, false}) {
            QTRY_VERIFY(view.find(u"Merged_Toggle"_qs)->isEnabled());
            QSignalSpy reading(&PrivacyServicesProvider::shared(), &PrivacyServicesProvider::readingRecordsChanged);
            QmlTestView::click(view.find(u"Merged_Toggle"_qs));
            const int value = on ? int(Platform::kKonsaAuthorizationFull) : int(Platform::kKonsaAuthorizationNone);
            QTRY_COMPARE(storedValue(kKonsaServiceCamera, bundle(u"com.merged.app"_qs)), value);
            QTRY_COMPARE(storedValue(kKonsaServiceCamera, path(appPath)), value);
            QTRY_VERIFY(view.find(u"Merged_Toggle"_qs)->isEnabled() && reloaded(reading));
            QTRY_COMPARE(view.find(u"Merged_Toggle"_qs)->property("checked").toBool(), on);
        }
        int records = 0;  // no record was added
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(kKonsaServiceCamera))
            records += record->subjectAttributedEntityPath == appPath;
        QCOMPARE(records, 2);
    }

    // A record of the row that refuses the change fails the whole change: the switch shows the
    // stored value again and the running app is not offered to quit.
    void mergedRowRefusedRecordFailsTheChange()
    {
        const QString appPath = install(u"com.halfmanaged.app"_qs, u"Half Managed"_qs);
        machine->platform().workspace().launchApplication(u"com.halfmanaged.app"_qs);
        put(kKonsaServiceCamera, bundle(u"com.halfmanaged.app"_qs), Platform::kKonsaAuthorizationFull, false, true);
        put(kKonsaServiceCamera, path(appPath), Platform::kKonsaAuthorizationFull, true, false);
        auto* camera = qobject_cast<KonsaService*>(providerService(u"CAMERA"_qs));
        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(camera)));
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = view.find(u"Half Managed_Toggle"_qs)));
        QVERIFY(toggle->isEnabled());  // the merged record lets standard users change it

        LogCapture log;
        QmlTestView::click(toggle);
        QTRY_VERIFY(!log.messages().filter(u"failed ("_qs).isEmpty());
        QTRY_VERIFY(view.find(u"Half Managed_Toggle"_qs)->property("checked").toBool());
        // The outcome is shown: whatever the writes brought has been read.
        QTRY_VERIFY(view.find(u"Half Managed_Toggle"_qs)->isEnabled() && recordsSettled());
        QVERIFY(view.find(u"Half Managed_Toggle"_qs)->property("checked").toBool());
        QCOMPARE(storedValue(kKonsaServiceCamera, path(appPath)), int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(storedValue(kKonsaServiceCamera, bundle(u"com.halfmanaged.app"_qs)), int(Platform::kKonsaAuthorizationFull));
        QVERIFY(!AlertManager::shared().hasAlert());
        QVERIFY(AlertManager::shared().alertTitleList().isEmpty());
    }

    // Removing a merged row removes both records and the row.
    void removingMergedRowRemovesEveryRecord()
    {
        const QString appPath = install(u"com.removed.app"_qs, u"Removed"_qs);
        const QString volumes = kKonsaServiceSystemPolicyRemovableVolumes;
        put(volumes, bundle(u"com.removed.app"_qs), Platform::kKonsaAuthorizationFull);
        put(volumes, path(appPath), Platform::kKonsaAuthorizationFull);
        KonsaService removable(volumes, u"FULL_DISK_ACCESS"_qs, PrivacyService::IconSource::none(), false, false,
                               QStringList{u"Privacy_RemovableVolume"_qs}, false, true, false);
        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(&removable)));
        QTRY_VERIFY(view.find(u"Removed_Row"_qs));
        QmlTestView::clickAt(view.find(u"Removed_Row"_qs), QPointF(200, 10));
        QTRY_VERIFY(view.find(u"removeButton"_qs)->isEnabled());
        QmlTestView::click(view.find(u"removeButton"_qs));
        QTRY_VERIFY(!view.find(u"Removed_Row"_qs));
        QVERIFY(konsa->allRecords(volumes).isEmpty());
        QVERIFY(!AlertManager::shared().hasAlert());
    }

    // A grant written before its app is installed is logged and left out; once the app is
    // installed, the next reload shows it and counts it.
    void grantBeforeInstallAppearsOnceInstalled()
    {
        auto* media = qobject_cast<KonsaService*>(providerService(u"MEDIA_LIBRARY"_qs));
        QVERIFY(media);
        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(media)));
        LogCapture log;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^No path found for record .*com.later.app"_qs));
        put(kKonsaServiceMediaLibrary, bundle(u"com.later.app"_qs), Platform::kKonsaAuthorizationFull);
        QTRY_VERIFY(!log.messages().filter(u"No path found for record "_qs).isEmpty());
        QTRY_VERIFY(view.find(u"emptyAppList"_qs));
        QCOMPARE(PrivacyServicesProvider::shared().appsWithAccessCount(kKonsaServiceMediaLibrary), 0);

        install(u"com.later.app"_qs, u"Later"_qs);
        Platform::systemCenter().post(Platform::KonsaService::kAccessChangedNotification);
        QTRY_VERIFY(view.find(u"Later_Toggle"_qs));
        QVERIFY(view.find(u"Later_Toggle"_qs)->property("checked").toBool());
        QCOMPARE(PrivacyServicesProvider::shared().appsWithAccessCount(kKonsaServiceMediaLibrary), 1);
    }

    // An event-posting grant shows on the accessibility page; removing it removes it where it
    // is stored. A removal the database refuses keeps the row and tells the user.
    void removingAnEventPostingGrant()
    {
        install(u"com.poster.app"_qs, u"Poster"_qs);
        install(u"com.stuck.app"_qs, u"Stuck"_qs);
        put(kKonsaServicePostEvent, bundle(u"com.poster.app"_qs), Platform::kKonsaAuthorizationFull);
        put(kKonsaServicePostEvent, bundle(u"com.stuck.app"_qs), Platform::kKonsaAuthorizationFull);
        auto* accessibility = qobject_cast<KonsaService*>(providerService(u"ACCESSIBILITY"_qs));
        QVERIFY(accessibility);
        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(accessibility)));
        QTRY_VERIFY(view.find(u"Poster_Row"_qs) && view.find(u"Stuck_Row"_qs));
        AuthenticationWindowHost host(view.window());
        host.registerHost();
        auto& prompts = machine->platform().prompts();
        const auto removeRow = [&](const QString& name) {
            QmlTestView::clickAt(view.find(name + u"_Row"_qs), QPointF(200, 10));
            QTRY_VERIFY(view.find(u"removeButton"_qs)->isEnabled());
            prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
            QmlTestView::click(view.find(u"removeButton"_qs));
        };

        LogCapture log;
        removeRow(u"Poster"_qs);
        QTRY_VERIFY(!view.find(u"Poster_Row"_qs));
        QCOMPARE(storedValue(kKonsaServicePostEvent, bundle(u"com.poster.app"_qs)), -1);
        QVERIFY(log.messages().filter(u"KonsaAccessReset"_qs).isEmpty());

        konsa->failNextWrite();
        removeRow(u"Stuck"_qs);
        QTRY_VERIFY(AlertManager::shared().hasAlert());
        QCOMPARE(AlertManager::shared().title(), u"“Stuck” could not be removed"_qs);
        QVERIFY(log.contains(u"KonsaAccessResetForPath failed"_qs));
        // The alert is the removal's outcome: whatever the refused removal brought has been read.
        QTRY_VERIFY(recordsSettled());
        QVERIFY(view.find(u"Stuck_Row"_qs));
        QCOMPARE(storedValue(kKonsaServicePostEvent, bundle(u"com.stuck.app"_qs)), int(Platform::kKonsaAuthorizationFull));
        host.unregisterHost();
    }
};

QTEST_MAIN(TestConsentPages)
#include "tst_ConsentPages.moc"
