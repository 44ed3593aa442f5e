/*
 * Follows consent records from the simulated database into the provider's map of records per
 * service, and from that map to the counts and summary texts. The query cases store records on a
 * TestMachine, load them through a provider and compare what was filed. A KonsaRelay in front of
 * the database lets a case watch a query or step into it, and a semaphore posted to the shared
 * LogWriter holds the log lines back. The machine has to exist before the provider, and a held
 * writer must be released before anything waits for it, or that wait does not end.
 */
#include "KonsaRelay.h"
#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/KonsaService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Support/LocalizedFormat.h"
#include "Support/LogWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>

#include <qcoro/qcorotask.h>

using namespace KonsaServiceID;
using Simulated::SimulatedKonsaService;
using Record = SimulatedKonsaService::StoredRecord;

using Filed = QList<QPair<QString, KonsaRecord>>;

namespace {

// The provider with a service-to-consent map of the test's choosing.
class RecordProvider : public PrivacyServicesProvider {
public:
    // The tag picks a base constructor that starts no query by itself, so a case decides when
    // records are read and can count the reads. With the default empty map the fixed eight
    // services are still queried.
    explicit RecordProvider(const QMap<QString, QString>& dictionary = {}) : PrivacyServicesProvider(RecordStoreOnly{})
    {
        m_serviceIDToKonsaDictionary = dictionary;
    }
    // Blocks until the query has ended, while events go on being handled. Slots connected to the
    // provider can therefore run inside this call.
    void reload() { QCoro::waitFor(loadAuthorizationStates(queriedServiceIDs())); }
    // Gives an empty list both for a service without records and for one that was not queried. A
    // case that needs the difference asks the map with contains().
    QList<KonsaRecord> records(const QString& id) const { return konsaIDToAppRecords().value(id); }
};

// A record with just the fields that filing and counting look at here: the path that names the
// app, its kind and the access.
KonsaRecord pathRecord(const QString& path, KonsaAccess access)
{
    KonsaRecord r;
    r.identifier = path;
    r.identifierType = KonsaIdentifierType::path;
    r.access = access;
    return r;
}

// Puts a relay in front of the machine's consent database until the returned guard goes.
auto relayKonsa(TestMachine& machine, const std::shared_ptr<KonsaRelay>& relay)
{
    // Copies the installed services and swaps a single one, so the rest of the machine stays in
    // place. The machine is captured by reference and must outlive the guard. The caller has to
    // keep the guard in a variable, since dropping it restores the services at once.
    Platform::Services services = machine.platform().services();
    services.konsa = relay;
    Platform::install(services);
    return qScopeGuard([&machine] { machine.platform().install(); });
}

// The grant of one app to control another. The controlled app is the indirect object, so one
// controller can have several records for the same service, one for each app it controls.
Record automationPair(const QString& controller, const QString& controlled)
{
    Record r = Record::make(kKonsaServiceOrvaneEvents, {controller, Platform::kKonsaIdentityPath}, Platform::kKonsaAuthorizationFull);
    r.indirectObject = Platform::KonsaIdentity{controlled, Platform::kKonsaIdentityBundleIdentifier};
    r.attributedPath = controller;
    return r;
}

} // namespace

class TestPrivacyServicesProviderRecords : public QObject {
    Q_OBJECT

private slots:
    // A query's log lines are written after it ends: none of one case is left for the next.
    void cleanup() { LogWriter::shared().waitForWritten(); }

    // The order is fixed: first the ids from the map, then the eight that are queried in any case.
    void queriedServiceIDsEndWithTheFixedEight()
    {
        const QStringList fixed{u"kKonsaServicePostEvent"_qs, u"kKonsaServiceSystemPolicyDesktopFolder"_qs,
                                u"kKonsaServiceSystemPolicyDownloadsFolder"_qs, u"kKonsaServiceSystemPolicyNetworkVolumes"_qs,
                                u"kKonsaServiceSystemPolicyRemovableVolumes"_qs, u"kKonsaServiceFileProviderDomain"_qs,
                                u"kKonsaServiceAudioCapture"_qs, u"kKonsaServiceWattloGuidance"_qs};
        QCOMPARE(RecordProvider().queriedServiceIDs(), fixed);
        // The mapped ids follow the sorted keys of the map, "A" before "CAMERA". The audio capture
        // id then appears twice, once from the map and once among the eight: the list is not freed
        // of duplicates.
        QCOMPARE(RecordProvider({{u"CAMERA"_qs, kKonsaServiceCamera}, {u"A"_qs, kKonsaServiceAudioCapture}}).queriedServiceIDs(),
                 QStringList({kKonsaServiceAudioCapture, kKonsaServiceCamera}) + fixed);
    }

    void recordSetWithDovractlAppearsAfterTheChangeNotification()
    {
        TestMachine machine;
        const QString meetly = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
        // The provider under test does not listen by itself, so the case connects the notification
        // to a load. The returned task is not kept; the checks below wait for the map instead.
        Platform::systemCenter().addObserver(Platform::KonsaService::kAccessChangedNotification, &provider,
                                             [&](const QString&, const QVariantMap&) {
                                                 provider.loadAuthorizationStates(provider.queriedServiceIDs());
                                             });
        QCOMPARE(machine.dovractl({u"konsa"_qs, u"set"_qs, kKonsaServiceCamera, u"com.meetly.client"_qs, u"limited"_qs}), 0);
        QTRY_COMPARE(provider.records(kKonsaServiceCamera).size(), 1);
        const KonsaRecord record = provider.records(kKonsaServiceCamera).first();
        // The grant was set for a bundle id but is filed under the path of the installed app. The
        // bundle id stays available in subjectIdentityBundleIdentifier.
        QCOMPARE(record.identifier, meetly);
        QCOMPARE(record.identifierType, KonsaIdentifierType::path);
        QCOMPARE(record.access, KonsaAccess::limited);
        QCOMPARE(record.subjectIdentityBundleIdentifier, std::optional<QString>(u"com.meetly.client"_qs));

        QCOMPARE(machine.dovractl({u"konsa"_qs, u"reset"_qs, kKonsaServiceCamera, u"com.meetly.client"_qs}), 0);
        QTRY_VERIFY(provider.records(kKonsaServiceCamera).isEmpty());
        QVERIFY(provider.konsaIDToAppRecords().contains(kKonsaServiceCamera));  // queried: an entry, empty
    }

    // Puts one record of each kind into the database and checks what becomes of it: merged, moved
    // to another service, kept as read or dropped with a warning.
    void filingRules()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        const QString meetly = workspace.installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        const QString gone = workspace.installApplication(u"com.gone.app"_qs, u"Gone"_qs);
        // The number in each identity is its kind: 0 stands with bundle ids, 1 with a path, 2 with
        // a hosted id. The first two records name the same app, once by bundle id and once by a
        // path with a trailing slash.
        QList<Record> records{
            Record::make(kKonsaServiceCamera, {u"com.meetly.client"_qs, 0}, Platform::kKonsaAuthorizationFull),
            Record::make(kKonsaServiceCamera, {meetly + u'/', 1}, Platform::kKonsaAuthorizationLimited),  // same app
            Record::make(kKonsaServiceCamera, {u"com.gone.app"_qs, 0}, Platform::kKonsaAuthorizationFull),
            Record::make(kKonsaServiceCamera, {u"com.never.installed"_qs, 0}, Platform::kKonsaAuthorizationFull),
            Record::make(kKonsaServiceCamera, {u"hosted-1"_qs, 2}, Platform::kKonsaAuthorizationFull),
            Record::make(kKonsaServiceMicrophone, {u"hosted-1"_qs, 2}, Platform::kKonsaAuthorizationNone),
            Record::make(kKonsaServicePostEvent, {u"com.meetly.client"_qs, 0}, Platform::kKonsaAuthorizationFull),
            automationPair(meetly, u"com.orvane.Notiva"_qs),
            automationPair(meetly, u"com.orvane.Fotalia"_qs),
        };
        QCOMPARE(machine.platform().konsa().putAll(records), SimulatedKonsaService::WriteResult::Done);
        // Done after the records are stored, so the grant is valid when written and loses its app
        // before the query.
        QVERIFY(QDir(gone).removeRecursively());  // its record stays, its bundle is gone

        // The event-posting service is left out of this map on purpose. It is queried as one of
        // the fixed eight, and its record is expected under accessibility.
        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera},
                                 {u"MICROPHONE"_qs, kKonsaServiceMicrophone},
                                 {u"ACCESSIBILITY"_qs, kKonsaServiceAccessibility},
                                 {u"AUTOMATION"_qs, kKonsaServiceOrvaneEvents}});
        LogCapture log;
        provider.reload();

        const auto camera = provider.records(kKonsaServiceCamera);
        // Five camera records come down to two: the two of the same app merge, the two without a
        // bundle on disk are dropped, and the hosted one stays.
        QCOMPARE(camera.size(), 2);  // the app once, the hosted record as read
        QCOMPARE(camera.at(0).identifier, meetly);
        QCOMPARE(camera.at(0).access, KonsaAccess::limited);  // the lower access of the two
        QCOMPARE(camera.at(1).identifier, u"hosted-1"_qs);
        QCOMPARE(camera.at(1).identifierType, KonsaIdentifierType::hostedUUID);
        // This record grants nothing and is filed all the same. Dropping records without access is
        // left to the counts.
        QCOMPARE(provider.records(kKonsaServiceMicrophone).size(), 1);
        QCOMPARE(provider.records(kKonsaServiceAccessibility).size(), 1);  // the event-posting grant
        // Either form is accepted, no entry or an empty one. What matters is that the
        // event-posting grant does not show up twice.
        QVERIFY(!provider.konsaIDToAppRecords().contains(kKonsaServicePostEvent) ||
                provider.records(kKonsaServicePostEvent).isEmpty());
        // Both pairs have the same controller and are still kept apart, unlike the two camera
        // records of one app, which merge.
        QCOMPARE(provider.records(kKonsaServiceOrvaneEvents).size(), 2);  // one per pair

        // The lines are written on another thread. The exact counts below hold only once the
        // writer has finished.
        LogWriter::shared().waitForWritten();
        QCOMPARE(log.messages().filter(u"No path found for record KonsaRecord(identifier: \"com.gone.app\""_qs).size(), 1);
        // A grant for an app not installed (yet) is attributed to it, but has no path to show.
        QCOMPARE(log.messages().filter(u"No path found for record KonsaRecord(identifier: \"com.never.installed\""_qs).size(), 1);
        QTRY_VERIFY(log.contains(u"new entry: kKonsaServiceAccessibility com.meetly.client full"_qs, QtCriticalMsg));

        // A record filed by hand goes the same way.
        provider.add(pathRecord(meetly, KonsaAccess::none), kKonsaServiceCamera);
        // The record merges into the existing one of that app: the list stays at two, the app
        // keeps its first place, and its access drops from limited to none.
        QCOMPARE(provider.records(kKonsaServiceCamera).size(), 2);
        QCOMPARE(provider.records(kKonsaServiceCamera).first().access, KonsaAccess::none);
    }

    // A bundle record is filed where the consent service found its app when it read the record:
    // the bundle is not looked up a second time, so an app removed while the query runs keeps
    // its record until the next query.
    void bundleRecordFiledWhereTheConsentServiceFoundIt()
    {
        TestMachine machine;
        const QString meetly = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        QCOMPARE(machine.platform().konsa().putAll({Record::make(kKonsaServiceCamera, {u"com.meetly.client"_qs, 0},
                                                                 Platform::kKonsaAuthorizationFull)}),
                 SimulatedKonsaService::WriteResult::Done);
        auto relay = std::make_shared<KonsaRelay>(machine.platform().services().konsa);
        // Removes the app's bundle once the relay has passed a record on, which is after the
        // consent service has resolved the app and before the provider has finished filing.
        relay->afterRecord = [meetly](int) { QDir(meetly).removeRecursively(); };
        const auto restore = relayKonsa(machine, relay);

        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
        LogCapture log;
        provider.reload();
        // Makes sure that the removal took place. Otherwise the case would pass without having
        // tested anything.
        QVERIFY(!QFileInfo::exists(meetly));
        const auto camera = provider.records(kKonsaServiceCamera);
        QCOMPARE(camera.size(), 1);
        QCOMPARE(camera.first().identifier, meetly);
        // The absence of a warning means something only after the pending lines are written;
        // before that, the list could be empty for lack of time.
        LogWriter::shared().waitForWritten();
        QVERIFY(log.messages().filter(u"No path found"_qs).isEmpty());
    }

    // Two failures with different results: without a connection the old records stay, while a
    // query that fails after it has begun leaves the service empty.
    void queryFailures()
    {
        TestMachine machine;
        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
        // Serves as a marker that shows whether a failed load touched the map. The spy is created
        // afterwards, so this change is not counted.
        provider.add(pathRecord(u"/opt/a"_qs, KonsaAccess::full), kKonsaServiceCamera);
        QSignalSpy changed(&provider, &PrivacyServicesProvider::konsaIDToAppRecordsChanged);

        machine.platform().konsa().failNextConnection();
        provider.reload();
        QCOMPARE(provider.records(kKonsaServiceCamera).size(), 1);  // no connection: nothing reset
        QCOMPARE(changed.size(), 0);

        LogCapture log;
        machine.platform().konsa().failNextQuery(u"database is busy"_qs);
        provider.reload();
        QTRY_VERIFY(log.contains(u"Failed konsa failed with error database is busy."_qs, QtCriticalMsg));
        // The list is emptied before records are read, so a query that fails on the way does not
        // bring the earlier ones back.
        QVERIFY(provider.records(kKonsaServiceCamera).isEmpty());
    }

    // A database that cannot be read is an error that names it, not an empty list.
    void damagedDatabaseIsSaid()
    {
        TestMachine machine;
        const QString database = machine.path() + u"/konsa.db"_qs;
        QFile garbage(database);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of x are no SQLite header, so the file is there but reading it as a database
        // fails. It is closed before the first query so that its content is on disk.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
        LogCapture log;
        provider.reload();
        QTRY_VERIFY2(log.contains(u"Failed konsa failed with error cannot read %1: file is not a database."_qs.arg(database),
                                  QtCriticalMsg),
                     qPrintable(log.messages().join(u'\n')));
    }

    // Quitting while records are on their way: the query drops them and ends at once.
    void aLoadRunningAtQuitIsDropped()
    {
        TestMachine machine;
        QList<Record> records;
        // Enough records to keep the load busy when the quit signal arrives right after its start.
        for (int i = 0; i < 20000; ++i)
            records << Record::make(kKonsaServiceCamera, {u"/opt/app%1"_qs.arg(i), Platform::kKonsaIdentityPath},
                                    Platform::kKonsaAuthorizationFull);
        QCOMPARE(machine.platform().konsa().putAll(records), SimulatedKonsaService::WriteResult::Done);
        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
        auto load = provider.loadAuthorizationStates(provider.queriedServiceIDs());
        // aboutToQuit is a private signal, so a test cannot emit it directly. Invoking it by name
        // runs the connected slots without ending the program.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        // The dropped load still has to finish its task; if it did not, this wait would hang.
        QCoro::waitFor(load);
        QVERIFY(provider.records(kKonsaServiceCamera).isEmpty());
    }

    // Every record read has its "new entry" line, in the order read, and a record no installed
    // app has its warning after that line. The thread reading the database only hands the lines
    // on: another thread writes them, and the query (and the counts after it) does not wait for
    // them. Many records, as a machine with thousands of apps has.
    void recordLinesInOrderOffTheReadingThread()
    {
        TestMachine machine;
        constexpr int kApps = 5000;  // many batches of records
        QList<Record> records;
        QStringList expected;
        QStringList unfound;
        for (int i = 0; i < kApps; ++i) {
            // True for 3, 10, 17 and so on, 714 of the 5000. These subjects are bundle ids that no
            // installed app has; the others are paths.
            const bool gone = i % 7 == 3;  // granted to an app that is not installed
            // Four digits with leading zeros make the order of the text the order of the numbers:
            // 0009 sorts before 0010, while 10 would sort before 9.
            const QString number = u"%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
            const QString subject = gone ? u"com.gone.app"_qs + number : u"/opt/Apps/App "_qs + number + u".app"_qs;
            // Every third record grants nothing. Number 3 is a missing app with no access, number
            // 10 a missing app with full access, number 1 a path with full access.
            records.append(Record::make(kKonsaServiceCamera,
                                        {subject, gone ? Platform::kKonsaIdentityBundleIdentifier : Platform::kKonsaIdentityPath},
                                        i % 3 ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone));
            expected.append(u"new entry: kKonsaServiceCamera "_qs + subject + (i % 3 ? u" full"_qs : u" none"_qs));
            if (gone)
                unfound.append(subject);
        }
        // Stored before the relay goes in, so the relay sees the query alone.
        QCOMPARE(machine.platform().konsa().putAll(records), SimulatedKonsaService::WriteResult::Done);
        // Read in the database's order, its subjects' (the paths before the bundle identifiers).
        expected.sort();
        auto relay = std::make_shared<KonsaRelay>(machine.platform().services().konsa);
        QThread* reading = nullptr;
        // Called on the thread that runs the query, so this remembers the reading thread for the
        // comparison with the threads of the log lines.
        relay->onQuery = [&reading] { reading = QThread::currentThread(); };
        const auto restore = relayKonsa(machine, relay);

        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
        LogCapture log;
        {
            // The log's writer is held while the query runs: the query still ends, every record filed.
            QSemaphore writerHeld;
            // The posted job blocks the writer thread until the semaphore is released, so lines
            // queued after it wait as well.
            LogWriter::shared().post([&writerHeld] { writerHeld.acquire(); });
            // A failed check returns from the test early, and the guard frees the writer in that
            // case too. It is declared after the semaphore and so runs before the semaphore is
            // destroyed. Waiting after the release makes sure that the job no longer uses it.
            const auto release = qScopeGuard([&writerHeld] {
                writerHeld.release();
                LogWriter::shared().waitForWritten();
            });
            auto load = provider.loadAuthorizationStates(provider.queriedServiceIDs());
            // The load becomes ready while the writer is still blocked, which shows that it does
            // not wait for its log lines.
            QTRY_VERIFY(load.isReady());
            // 5000 records less the 714 without an installed app: 4286 are filed.
            QCOMPARE(provider.records(kKonsaServiceCamera).size(), kApps - unfound.size());
        }
        QStringList written;
        QStringList warned;
        for (const LogCapture::Entry& entry : log.entries()) {
            const bool newEntry = entry.message.startsWith(u"new entry: "_qs);
            const bool noPath = entry.message.startsWith(u"No path found for record "_qs);
            if (!newEntry && !noPath)
                continue;
            QCOMPARE(entry.type, newEntry ? QtCriticalMsg : QtWarningMsg);
            QCOMPARE(entry.category, u"com.orvane.zemvar.shared"_qs);
            QVERIFY(entry.thread != reading);
            // The test body runs on the GUI thread, so the lines come neither from there nor from
            // the reading thread.
            QVERIFY(entry.thread != QThread::currentThread());
            if (newEntry) {
                written.append(entry.message);
                continue;
            }
            // Takes the text between the first two quotation marks: identifier: "com.gone.app0003"
            // gives com.gone.app0003.
            const QString subject = entry.message.section(u'"', 1, 1);
            // written holds just the lines met so far in this loop. Finding the subject in it
            // therefore proves that the line of the record came before its warning.
            QVERIFY2(written.contains(u"new entry: kKonsaServiceCamera "_qs + subject + u" full"_qs)
                         || written.contains(u"new entry: kKonsaServiceCamera "_qs + subject + u" none"_qs),
                     qPrintable(subject + u" warned before its own line"_qs));
            warned.append(subject);
        }
        // Comparing whole lists checks the order and also rules out lost and doubled lines.
        QCOMPARE(written, expected);
        // unfound needs no sorting: its subjects share one prefix and were added with rising
        // numbers of equal length.
        QCOMPARE(warned, unfound);
    }

    // A program may end right after its provider goes: the lines of its query are written by then.
    void theLinesAreWrittenByTheTimeTheProviderGoes()
    {
        TestMachine machine;
        constexpr int kApps = 600;
        QList<Record> records;
        for (int i = 0; i < kApps; ++i)
            records.append(Record::make(kKonsaServiceCamera, {u"/opt/Apps/App %1.app"_qs.arg(i), Platform::kKonsaIdentityPath},
                                        Platform::kKonsaAuthorizationFull));
        QCOMPARE(machine.platform().konsa().putAll(records), SimulatedKonsaService::WriteResult::Done);
        LogCapture log;
        // The writer is busy with other lines until the provider goes, well after its query ended.
        QSemaphore writerHeld;
        // Keeps every line of the query unwritten until the provider is being destroyed.
        LogWriter::shared().post([&writerHeld] { writerHeld.acquire(); });
        {
            // The body of this destructor runs before those of its base classes. It frees the
            // writer at the last moment, so the base still has to see the lines written before it
            // is gone.
            struct GoingProvider : RecordProvider {
                using RecordProvider::RecordProvider;
                ~GoingProvider() override { writer->release(); }
                QSemaphore* writer = nullptr;
            };
            GoingProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});
            // Has to be set before the provider goes, since its destructor uses the pointer
            // without a check.
            provider.writer = &writerHeld;
            provider.reload();
            // The records are filed although none of the lines could be written so far.
            QCOMPARE(provider.records(kKonsaServiceCamera).size(), kApps);
        }
        // Read right after the scope, without waitForWritten(). Such a wait here would hide a
        // provider that leaves its lines behind.
        const QList<LogCapture::Entry> entries = log.entries();
        const auto written = std::count_if(entries.cbegin(), entries.cend(), [](const LogCapture::Entry& entry) {
            return entry.message.startsWith(u"new entry: kKonsaServiceCamera "_qs);
        });
        QCOMPARE(written, kApps);
    }

    void queryRunsOffTheGuiThread()
    {
        TestMachine machine;
        auto recording = std::make_shared<KonsaRelay>(machine.platform().services().konsa);
        QList<QThread*> queryThreads;  // written on the querying thread, read once the query is over
        recording->onQuery = [&queryThreads] { queryThreads << QThread::currentThread(); };
        Platform::Services services = machine.platform().services();
        services.konsa = recording;
        Platform::install(services);
        RecordProvider provider;
        provider.reload();
        // One load makes one query for its whole list of services, not one for each id.
        QCOMPARE(queryThreads.size(), 1);
        QVERIFY(queryThreads.first() != QThread::currentThread());
        // Puts the machine's own services back, so the relay that writes into the local list is
        // not used after this case.
        machine.platform().install();
    }

    // A second query that starts while the first is still on its way or still filing takes
    // over: every record ends up in the map once.
    void supersededQueryFilesNothingTwice_data()
    {
        // The two rows meet the first query at different points: before it has filed anything, and
        // between two portions of its records.
        QTest::addColumn<bool>("whileFiling");
        QTest::newRow("second query before the first one's records arrive") << false;
        QTest::newRow("second query while the first one files") << true;
    }

    void supersededQueryFilesNothingTwice()
    {
        QFETCH(bool, whileFiling);
        TestMachine machine;
        QList<Record> pairs;
        // 6000 different controllers give 6000 records for one service. That is enough for the
        // first query to file them in several portions, which the second row needs.
        for (int i = 0; i < 6000; ++i)
            pairs << automationPair(u"/opt/app%1"_qs.arg(i), u"com.orvane.Notiva"_qs);
        QCOMPARE(machine.platform().konsa().putAll(pairs), SimulatedKonsaService::WriteResult::Done);
        RecordProvider provider({{u"AUTOMATION"_qs, kKonsaServiceOrvaneEvents}});

        // Gets the size of the list at every change signal, so the steps in between can be checked
        // and not just the end.
        QList<qsizetype> sizes;  // what a subscriber without a debounce sees
        bool started = false;
        QCoro::Task<> second;
        connect(&provider, &PrivacyServicesProvider::konsaIDToAppRecordsChanged, &provider, [&] {
            sizes << provider.records(kKonsaServiceOrvaneEvents).size();
            // The first size above zero means that the first query has filed a portion. Starting
            // the second one from inside the signal places it exactly there, and started keeps
            // later signals from starting more.
            if (whileFiling && !started && sizes.last() > 0) {
                started = true;
                second = provider.loadAuthorizationStates(provider.queriedServiceIDs());
            }
        });
        auto first = provider.loadAuthorizationStates(provider.queriedServiceIDs());
        if (!whileFiling) {
            started = true;
            second = provider.loadAuthorizationStates(provider.queriedServiceIDs());
        }
        // A query that has been overtaken still has to finish its task, or this wait would not
        // return.
        QCoro::waitFor(first);
        QTRY_VERIFY(started);
        QCoro::waitFor(second);
        // If both queries had filed their records, there would be more than 6000.
        QCOMPARE(provider.records(kKonsaServiceOrvaneEvents).size(), 6000);
        QCOMPARE(sizes.first(), 0);  // emptied before the records arrive
        if (whileFiling) {
            // The second size seen is a part of the records. With sizes such as 0, 500, 0, 500 up
            // to 6000, partly is 1 and the search for the next zero gives 2. Without a later zero
            // it gives -1 and the check fails.
            const qsizetype partly = sizes.indexOf(sizes.value(1));
            QVERIFY(sizes.value(1) > 0 && sizes.value(1) < 6000);  // the first query had begun filing
            QVERIFY(sizes.indexOf(0, partly) > partly);             // and the second emptied the list again
        }
    }

    // A burst of consent changes, as a tool granting many apps makes: the pane reads the records
    // once more after the read under way, not once per change, and ends with every grant.
    void burstOfChangesIsReadOnceMore()
    {
        constexpr int kChanges = 40;
        TestMachine machine;
        auto counting = std::make_shared<KonsaRelay>(machine.platform().services().konsa);
        // Counted up on the querying thread and read on this one, so it has to be atomic.
        std::atomic_int queries = 0;
        counting->onQuery = [&queries] { ++queries; };
        const auto restore = relayKonsa(machine, counting);
        // The full provider and not RecordProvider: this case depends on the provider reacting to
        // consent changes by itself.
        PrivacyServicesProvider pane;
        // The first load makes reads of its own. Once it has settled, the counter starts again
        // from zero and counts what the burst causes.
        QTRY_VERIFY(pane.didLoadKonsaServices() && !pane.readingRecords());
        queries = 0;

        for (int i = 0; i < kChanges; ++i)
            QCOMPARE(machine.platform().konsa().put(Record::make(kKonsaServiceCamera, {u"/Apps/a%1.app"_qs.arg(i), Platform::kKonsaIdentityPath},
                                                                 Platform::kKonsaAuthorizationFull)),
                     SimulatedKonsaService::WriteResult::Done);
        // Both conditions stand in one wait, because the last grant may be in the map while a read
        // is still going on that the counter has to include.
        QTRY_VERIFY(pane.konsaIDToAppRecords().value(kKonsaServiceCamera).size() == kChanges && !pane.readingRecords());
        // Three is an upper bound, far below the 40 reads that one read per change would make.
        QVERIFY2(queries <= 3, qPrintable(u"%1 reads for %2 changes"_qs.arg(queries.load()).arg(kChanges)));
    }

    // A record filed by hand while a query files its own: the query's record of that app merges
    // into it, and every app still has one record.
    void recordFiledByHandDuringAQuery()
    {
        TestMachine machine;
        constexpr int kApps = 1200;  // more than one batch of records
        QList<Record> records;
        QStringList paths;
        for (int i = 0; i < kApps; ++i) {
            paths.append(u"/opt/Apps/App %1.app"_qs.arg(i, 4, 10, QLatin1Char('0')));
            records.append(Record::make(kKonsaServiceCamera, {paths.last(), Platform::kKonsaIdentityPath},
                                        Platform::kKonsaAuthorizationFull));
        }
        QCOMPARE(machine.platform().konsa().putAll(records), SimulatedKonsaService::WriteResult::Done);
        RecordProvider provider({{u"CAMERA"_qs, kKonsaServiceCamera}});

        QString byHand;  // an app whose record the query has not filed yet
        // Runs at each change of the map. At the first one with filed records it picks an app that
        // the query has not reached and files that one by hand, in the middle of the query.
        connect(&provider, &PrivacyServicesProvider::konsaIDToAppRecordsChanged, &provider, [&] {
            const QList<KonsaRecord> filed = provider.records(kKonsaServiceCamera);
            // byHand is set before add() is called, so a change signalled by that call ends here
            // and does not file a second record.
            if (!byHand.isEmpty() || filed.isEmpty())
                return;
            QSet<QString> seen;
            for (const KonsaRecord& record : filed)
                seen.insert(record.identifier);
            for (const QString& path : std::as_const(paths)) {
                if (!seen.contains(path)) {
                    byHand = path;
                    break;
                }
            }
            // Access none is the lowest, so it has to survive when the query's own record with
            // full access merges into this one.
            provider.add(pathRecord(byHand, KonsaAccess::none), kKonsaServiceCamera);
        });
        provider.reload();
        // Stays empty if the query files everything in one portion. The check makes sure that the
        // case really stepped in halfway.
        QVERIFY(!byHand.isEmpty());

        const QList<KonsaRecord> camera = provider.records(kKonsaServiceCamera);
        QSet<QString> filed;
        for (const KonsaRecord& record : camera) {
            QVERIFY2(!filed.contains(record.identifier), qPrintable(record.identifier));
            filed.insert(record.identifier);
            // Only the app filed by hand has lost its access; merging must not touch its
            // neighbours.
            QCOMPARE(record.access, record.identifier == byHand ? KonsaAccess::none : KonsaAccess::full);
        }
        // Together with the check for duplicates this shows that each of the 1200 apps has exactly
        // one record.
        QCOMPARE(filed, QSet<QString>(paths.cbegin(), paths.cend()));
    }

    // The numbers stand as full, add only, limited, while the summary text names limited before
    // add only. A new row has to keep to both orders.
    void accessCounts_data()
    {
        QTest::addColumn<Filed>("filed");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("addOnly");
        QTest::addColumn<int>("limited");
        QTest::addColumn<QString>("summary");
        const auto rec = [](const char* service, const char* app, KonsaAccess access) {
            return QPair<QString, KonsaRecord>(QString::fromLatin1(service), pathRecord(QString::fromLatin1(app), access));
        };
        // The add-only grants are stored under a service of their own and are counted with photos:
        // /A is full, /B limited, and /C comes from the other list.
        QTest::newRow("photos with add-only list")
            << Filed{rec("kKonsaServicePhotos", "/A", KonsaAccess::full), rec("kKonsaServicePhotos", "/B", KonsaAccess::limited),
                     rec("kKonsaServicePhotosAdd", "/C", KonsaAccess::addOnly)}
            << kKonsaServicePhotos << 1 << 1 << 1 << u"1 full access, 1 limited, 1 add only"_qs;
        // /A has access to the desktop and the downloads folder and counts as one app. /B has no
        // access and adds nothing, but its record gives the documents service the entry it needs.
        QTest::newRow("documents: one app in two folders counts once")
            << Filed{rec("kKonsaServiceSystemPolicyDocumentsFolder", "/B", KonsaAccess::none),
                     rec("kKonsaServiceSystemPolicyDesktopFolder", "/A", KonsaAccess::full),
                     rec("kKonsaServiceSystemPolicyDownloadsFolder", "/A", KonsaAccess::full)}
            << kKonsaServiceSystemPolicyDocumentsFolder << 1 << 0 << 0 << u"1 app"_qs;
        // The desktop grant alone does not count: the related folders are added only if the
        // service asked for has an entry itself.
        QTest::newRow("documents without its own entry")
            << Filed{rec("kKonsaServiceSystemPolicyDesktopFolder", "/A", KonsaAccess::full)}
            << kKonsaServiceSystemPolicyDocumentsFolder << 0 << 0 << 0 << u"None"_qs;
        QTest::newRow("camera, one app") << Filed{rec("kKonsaServiceCamera", "/A", KonsaAccess::full)} << kKonsaServiceCamera
                                         << 1 << 0 << 0 << u"1 full access"_qs;
        // This service has no levels to tell apart, so its text speaks of apps and not of full
        // access.
        QTest::newRow("media library, two apps")
            << Filed{rec("kKonsaServiceMediaLibrary", "/A", KonsaAccess::full), rec("kKonsaServiceMediaLibrary", "/B", KonsaAccess::full)}
            << kKonsaServiceMediaLibrary << 2 << 0 << 0 << u"2 apps"_qs;
        // Apps are counted once within a level, not across levels: /A is in the full and in the
        // limited count.
        QTest::newRow("an app in two access levels counts in both")
            << Filed{rec("kKonsaServiceOrvaneEvents", "/A", KonsaAccess::full), rec("kKonsaServiceOrvaneEvents", "/A", KonsaAccess::limited)}
            << kKonsaServiceOrvaneEvents << 1 << 0 << 1 << u"1 full access, 1 limited"_qs;
        QTest::newRow("guidance counts with its service")
            << Filed{rec("kKonsaServiceSarvine", "/A", KonsaAccess::addOnly), rec("kKonsaServiceWattloGuidance", "/B", KonsaAccess::addOnly)}
            << kKonsaServiceSarvine << 0 << 2 << 0 << u"2 add only"_qs;
    }

    void accessCounts()
    {
        // The alias is needed because the comma inside the nested template type would split the
        // macro's argument.
        QFETCH(Filed, filed);
        QFETCH(QString, service);
        QFETCH(int, full);
        QFETCH(int, addOnly);
        QFETCH(int, limited);
        QFETCH(QString, summary);
        TestMachine machine;
        // Left without a map, since the records are put in by hand and no query is run.
        RecordProvider provider;
        for (const auto& [id, record] : std::as_const(filed))
            provider.add(record, id);
        const auto counts = provider.accessCounts(service);
        QCOMPARE(counts, (PrivacyServicesProvider::AccessCounts{full, addOnly, limited}));
        // accessSummaryText() takes limited before add only, but AccessCounts holds them the other
        // way round. Both are plain integers, so a swap would compile without complaint.
        QCOMPARE(PrivacyServicesProvider::accessSummaryText(counts.full, counts.limited, counts.addOnly, service), summary);
    }

    void summaryTexts_data()
    {
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("limited");
        QTest::addColumn<int>("addOnly");
        QTest::addColumn<QString>("text");
        // Levels with a count of zero are left out of the text, and "None" stands when nothing is
        // left. The other rows go through the combinations that accessCounts() does not reach.
        QTest::newRow("none") << 0 << 0 << 0 << u"None"_qs;
        QTest::newRow("limited, add only") << 0 << 2 << 3 << u"2 limited, 3 add only"_qs;
        QTest::newRow("limited") << 0 << 4 << 0 << u"4 limited"_qs;
        QTest::newRow("add only") << 0 << 0 << 5 << u"5 add only"_qs;
        QTest::newRow("full, add only") << 6 << 0 << 7 << u"6 full access, 7 add only"_qs;
        QTest::newRow("full") << 12 << 0 << 0 << u"12 full access"_qs;
    }

    void summaryTexts()
    {
        QFETCH(int, full);
        QFETCH(int, limited);
        QFETCH(int, addOnly);
        QFETCH(QString, text);
        // The camera is a service whose text names the levels, so each number stays visible in the
        // result.
        QCOMPARE(PrivacyServicesProvider::accessSummaryText(full, limited, addOnly, kKonsaServiceCamera), text);
    }

    // Every count reads alike, whichever row shows it.
    void countsHaveOneFormat()
    {
        // A default-constructed QLocale is a copy of the current default. It is kept because the
        // default belongs to the whole process and later cases would otherwise inherit the one set
        // here.
        const QLocale previous;
        // The expected texts need a locale that groups thousands with a comma, whatever the
        // machine running the test uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(PrivacyServicesProvider::accessSummaryText(16000, 0, 0, kKonsaServiceSystemPolicyDocumentsFolder),
                 u"16,000 apps"_qs);
        QCOMPARE(PrivacyServicesProvider::accessSummaryText(16000, 1200, 0, kKonsaServiceCamera),
                 u"16,000 full access, 1,200 limited"_qs);
        // The shared helper gives the same grouping as the summaries, so a row that shows a bare
        // number looks the same.
        QCOMPARE(formattedCount(16000), u"16,000"_qs);
        QLocale::setDefault(previous);
    }

    // Screen capture and audio capture share one row, so the count joins both services. The steps
    // add one record at a time and follow the number.
    void appsWithAccess()
    {
        TestMachine machine;
        RecordProvider provider;
        provider.add(pathRecord(u"/A"_qs, KonsaAccess::full), kKonsaServiceAudioCapture);
        QCOMPARE(provider.appsWithAccessCount(kKonsaServiceScreenCapture), 0);  // no entry of its own
        // Gives screen capture its entry without adding to the count, since /B has no access. The
        // 1 below comes from /A in the audio list.
        provider.add(pathRecord(u"/B"_qs, KonsaAccess::none), kKonsaServiceScreenCapture);
        QCOMPARE(provider.appsWithAccessCount(kKonsaServiceScreenCapture), 1);  // the audio-only app
        // /A now has limited access here and full access in the audio list, and still counts as
        // one app.
        provider.add(pathRecord(u"/A"_qs, KonsaAccess::limited), kKonsaServiceScreenCapture);
        QCOMPARE(provider.appsWithAccessCount(kKonsaServiceScreenCapture), 1);  // once per app
        QCOMPARE(provider.appsWithAccessCount(kKonsaServiceAudioCapture), 1);
    }
};

// Creates the application object, which the event-driven waits need and on which
// aLoadRunningAtQuitIsDropped() invokes its signal.
QTEST_MAIN(TestPrivacyServicesProviderRecords)
#include "tst_PrivacyServicesProviderRecords.moc"
