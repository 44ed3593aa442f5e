// The simulated file-provider domains (monitoring, reports in order, a damaged store), the
// bookmark store's clients and their notification, and the dovractl verbs over both.

#include "TestMachine.h"

#include "Platform/FileProviderService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/RevocableBookmarkService.h"
#include "Platform/Simulated/SimulatedFileProviderService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedRevocableBookmarkService.h"

#include <QFile>
#include <QMutex>
#include <QTest>

using Platform::FileProviderService;
using Platform::RevocableBookmarkService;

namespace {

// What a monitoring was told, in order; handed in from the service's worker thread.
struct Reports {
    // Guards both lists, since the handler appends on the worker thread while the test reads on
    // its own.
    QMutex mutex;
    // An entry without a value stands for a report that carried an error.
    QList<std::optional<FileProviderService::Domains>> domains;
    // Runs parallel to domains: the handler appends to both under one lock, so the same index
    // belongs to the same report.
    QList<std::optional<Platform::Error>> errors;

    FileProviderService::DomainsHandler handler()
    {
        // The handler keeps a bare pointer to this object. The object has to outlive the
        // monitoring, so the tests end the monitoring before their Reports goes out of scope.
        return [this](std::optional<FileProviderService::Domains> d, std::optional<Platform::Error> e) {
            QMutexLocker lock(&mutex);
            domains.append(std::move(d));
            errors.append(std::move(e));
        };
    }
    qsizetype count()
    {
        QMutexLocker lock(&mutex);
        return domains.size();
    }
    // Returns a copy, so the caller can use it after the lock is gone. The result is empty both
    // before the first report and after a failed one; tests wait for a report first to tell the
    // two apart.
    std::optional<FileProviderService::Domains> last()
    {
        QMutexLocker lock(&mutex);
        return domains.isEmpty() ? std::nullopt : domains.last();
    }
};

// Turns each domain into one string such as com.test.drive=Test Drive and sorts them, so
// comparisons do not depend on the order in which domains were reported.
QStringList names(const FileProviderService::Domains& domains)
{
    QStringList list;
    for (const Platform::FileProviderDomain& domain : domains)
        list.append(domain.identifier + u'=' + domain.displayName);
    list.sort();
    return list;
}

} // namespace

// The tests share the machine member, which init replaces before each of them. Changes go in
// through the simulated services or dovractl, and the outcome is read through the Platform
// accessors, the listings or the files on disk.
class TestSimulatedFileProviders : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    Simulated::SimulatedFileProviderService& fileProvider() { return machine->platform().fileProvider(); }

private slots:
    // Qt Test calls this before every data row too, so a domain added by one row of verbs is gone
    // in the next.
    void init() { machine = std::make_unique<TestMachine>(); }
    // Destroying the machine here, and not at the next assignment in init, makes sure the old one
    // is gone before a new one is constructed.
    void cleanup() { machine.reset(); }

    // The current domains first, then again after each change, from this process or another;
    // once ended, no report comes.
    void monitoringReportsEachChange()
    {
        QString error;
        // Added before monitoring begins, so the first report already has to contain it.
        QVERIFY(fileProvider().addDomain(u"com.test.drive"_qs, u"Test Drive"_qs, &error));
        Reports reports;
        auto context = Platform::fileProvider().beginMonitoringDomains(reports.handler());
        QTRY_COMPARE(reports.count(), 1);
        QCOMPARE(names(*reports.last()), QStringList{u"com.test.drive=Test Drive"_qs});

        QCOMPARE(machine->dovractl({u"fileprovider"_qs, u"add"_qs, u"com.test.share"_qs, u"Team Share"_qs}), 0);
        // The last report may have no value, so value_or supplies an empty set for the comparison
        // instead of dereferencing nothing while polling.
        QTRY_COMPARE(names(reports.last().value_or(FileProviderService::Domains())),
                     (QStringList{u"com.test.drive=Test Drive"_qs, u"com.test.share=Team Share"_qs}));
        QVERIFY(fileProvider().removeDomain(u"com.test.drive"_qs, &error));
        QTRY_COMPARE(names(reports.last().value_or(FileProviderService::Domains())), QStringList{u"com.test.share=Team Share"_qs});

        // The failure is armed first and then triggered by a real change, because a report is sent
        // only when something changes. The domain is added all the same; only the report about it
        // fails.
        fileProvider().failNextReport();
        QVERIFY(fileProvider().addDomain(u"com.test.drive"_qs, u"Test Drive"_qs, &error));
        QTRY_VERIFY(!reports.last());
        {
            // Reading errors directly bypasses the locking helpers, so the lock is taken by hand.
            // The braces release it before monitoring ends, when a late handler call might still
            // need it.
            QMutexLocker lock(&reports.mutex);
            QCOMPARE(reports.errors.last()->domain, u"FileProviderService"_qs);
        }

        Platform::fileProvider().endMonitoringDomains(context);
        // The count is taken after monitoring has ended, so a report that came in just before the
        // end is not held against it.
        const qsizetype before = reports.count();
        QVERIFY(fileProvider().removeDomain(u"com.test.drive"_qs, &error));
        // Nothing signals that a report did not come, so the test allows 300 ms for a stray one to
        // show up.
        QTest::qWait(300);
        QCOMPARE(reports.count(), before);
    }

    // A damaged store: every report is an error, every change refused, the file left as it was;
    // entries of the wrong shape are left out of a store that can be read.
    void damagedStore()
    {
        const QString file = machine->path() + u"/fileproviders.plist"_qs;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a property list");
        }
        Reports reports;
        auto context = Platform::fileProvider().beginMonitoringDomains(reports.handler());
        QTRY_COMPARE(reports.count(), 1);
        QVERIFY(!reports.last());
        QString error;
        QVERIFY(!fileProvider().addDomain(u"com.test.drive"_qs, u"Test Drive"_qs, &error));
        // The message names the file, so the user can tell which store is damaged.
        QVERIFY(error.contains(u"fileproviders.plist"_qs));
        QString out, err;
        QCOMPARE(machine->dovractl({u"fileprovider"_qs, u"list"_qs}, &out, &err), 1);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("not a property list"));
        }
        Platform::fileProvider().endMonitoringDomains(context);

        // Replaces the damaged file with a readable one. The number 7 is not a display name, so
        // com.test.bad is dropped while com.test.ok is still returned.
        QVERIFY(Platform::PropertyList::writeFile(
            file, QVariantMap{{u"Domains"_qs, QVariantMap{{u"com.test.ok"_qs, u"Fine"_qs}, {u"com.test.bad"_qs, 7}}}}));
        QCOMPARE(names(*fileProvider().domains(&error)), QStringList{u"com.test.ok=Fine"_qs});
    }

    // The verbs: add, list, remove; bad names and unknown domains refused with one line; a
    // record towards a domain only for the file-provider service.
    void verbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // What fileprovider list must print after the command, whether or not the command
        // succeeded.
        QTest::addColumn<QString>("listed");
        QTest::newRow("add") << QStringList{u"fileprovider"_qs, u"add"_qs, u"com.test.a"_qs, u"A Drive"_qs} << 0
                             << u"com.test.a\tA Drive\n"_qs;
        QTest::newRow("empty name") << QStringList{u"fileprovider"_qs, u"add"_qs, u"com.test.a"_qs, QString()} << 1 << QString();
        QTest::newRow("name with a line break")
            << QStringList{u"fileprovider"_qs, u"add"_qs, u"com.test.a"_qs, u"A\nB"_qs} << 1 << QString();
        QTest::newRow("remove unknown") << QStringList{u"fileprovider"_qs, u"remove"_qs, u"com.test.none"_qs} << 1 << QString();
        // The command succeeds yet the domain list stays empty: the record goes into the konsa
        // store and does not create the domain it names.
        QTest::newRow("domain grant")
            << QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceFileProviderDomain"_qs, u"com.test.app"_qs, u"full"_qs,
                           u"--fileprovider"_qs, u"com.test.a"_qs}
            << 0 << QString();
        // The arguments match the row above except for the service, so the service alone causes
        // the refusal.
        QTest::newRow("domain on another service")
            << QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.test.app"_qs, u"full"_qs,
                           u"--fileprovider"_qs, u"com.test.a"_qs}
            << 1 << QString();
    }
    void verbs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, listed);
        QString out, err;
        QCOMPARE(machine->dovractl(args, &out, &err), exitCode);
        if (exitCode != 0) {
            // The text is not trimmed here, so one line break means a single, properly ended line.
            QCOMPARE(err.count(u'\n'), 1);
            // A refused konsa command must leave no partial record behind, such as a camera grant
            // without its domain.
            QCOMPARE(machine->dovractl({u"konsa"_qs, u"list"_qs}, &out), 0);
            QVERIFY(out.isEmpty());
        }
        QCOMPARE(machine->dovractl({u"fileprovider"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(out, listed);
    }

    void domainGrantIsListed()
    {
        QString out;
        QCOMPARE(machine->dovractl({u"konsa"_qs, u"set"_qs, u"kKonsaServiceFileProviderDomain"_qs, u"com.test.app"_qs,
                                    u"full"_qs, u"--fileprovider"_qs, u"com.test.a"_qs}),
                 0);
        // Service and app are the same as before and only the domain differs. The listing must
        // show two records, so the domain is part of what identifies a record and the second does
        // not replace the first.
        QCOMPARE(machine->dovractl({u"konsa"_qs, u"set"_qs, u"kKonsaServiceFileProviderDomain"_qs, u"com.test.app"_qs,
                                    u"none"_qs, u"--fileprovider"_qs, u"com.test.b"_qs}),
                 0);
        QCOMPARE(machine->dovractl({u"konsa"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(out, u"kKonsaServiceFileProviderDomain\tcom.test.app\tbundle\tfull\t-\tcom.test.a\n"
                      "kKonsaServiceFileProviderDomain\tcom.test.app\tbundle\tnone\t-\tcom.test.b\n"_qs);
        // The listing shows only the identifier; the stored record also has to mark it as a
        // file-provider identity.
        const auto records = machine->platform().konsa().allRecords(u"kKonsaServiceFileProviderDomain"_qs);
        QCOMPARE(records.first()->indirectObject->type, int(Platform::kKonsaIdentityFileProvider));
    }

    // The clients: one dictionary per app; a change of the set is posted on the distributed
    // center, another bookmark of a client is not; no list when the store cannot be read.
    void bookmarkClients()
    {
        int posts = 0;
        QObject context;
        Platform::distributedCenter().addObserver(RevocableBookmarkService::kClientsChangedNotification, &context,
                                                  [&](const QString&, const QVariantMap&) { ++posts; });
        auto& bookmarks = machine->platform().bookmarks();
        // An empty list and no list are different answers: a store without clients gives the
        // first, a failed read gives the second.
        QCOMPARE(Platform::bookmarks().clients(), std::optional<QVariantList>(QVariantList()));
        QVERIFY(bookmarks.addBookmark(u"com.test.one"_qs, u"/Homes/sam/a.txt"_qs));
        QVERIFY(bookmarks.addBookmark(u"com.test.one"_qs, u"/Homes/sam/b.txt"_qs));
        QCOMPARE(machine->dovractl({u"bookmark"_qs, u"add"_qs, u"com.test.two"_qs, u"/Homes/sam/c.txt"_qs}), 0);
        // Three bookmarks make two posts: the first for com.test.one, none for its second bookmark
        // because the set of clients is unchanged, and one for com.test.two.
        QTRY_COMPARE(posts, 2);
        const QVariantList expected{QVariantMap{{RevocableBookmarkService::kClientBundleIdentifierKey, u"com.test.one"_qs}},
                                    QVariantMap{{RevocableBookmarkService::kClientBundleIdentifierKey, u"com.test.two"_qs}}};
        QCOMPARE(Platform::bookmarks().clients(), std::optional<QVariantList>(expected));

        QVERIFY(Platform::bookmarks().revokeAllBookmarks(u"com.test.one"_qs));
        // Revoking for an unknown client still counts as success, but it must not post.
        QVERIFY(Platform::bookmarks().revokeAllBookmarks(u"com.test.none"_qs));  // held none: nothing changed
        QTRY_COMPARE(posts, 3);
        // The third post has already arrived, so this pause is there to catch a fourth one from
        // the revocation that changed nothing.
        QTest::qWait(200);
        QCOMPARE(posts, 3);

        // The failure covers one call. The next call reads the list again and finds com.test.two,
        // the client that was not revoked.
        bookmarks.failNextClientList();
        QVERIFY(!Platform::bookmarks().clients());
        QCOMPARE(Platform::bookmarks().clients()->size(), 1);
    }
};

QTEST_MAIN(TestSimulatedFileProviders)
#include "tst_SimulatedFileProviders.moc"
