/*
 * Checks the simulated consent store by writing records through the platform interface, the
 * simulation's own put() or the dovractl verbs, and reading them back through another of these
 * routes. Each test builds its TestMachine first, since Platform::konsa() and the notification
 * center answer for that machine. Direct writes return their result, setAuthorizationValue()
 * answers through a callback, and change notifications arrive later. Tests therefore wait for an
 * expected reply or notification with the QTRY macros, and let some time pass before they conclude
 * that none came.
 */
#include "TestMachine.h"

#include "Platform/KonsaService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QMutex>
#include <QTest>
#include <QtConcurrent>

#include <atomic>

using namespace std::chrono_literals;
using Platform::KonsaIdentity;
using Platform::KonsaRecordPtr;
using Simulated::SimulatedKonsaService;

namespace {

// Collects the records that recordsByServices() hands to its callback one at a time. The callback
// refers to locals and the list is returned straight afterwards, so this relies on all callbacks
// having run before the call returns.
QList<KonsaRecordPtr> recordsOf(const QStringList& services, std::optional<QString>* error = nullptr)
{
    QList<KonsaRecordPtr> records;
    // The record and the error are looked at separately, since either may be empty. An error
    // leaves the records collected so far in the list.
    const bool connected = Platform::konsa().recordsByServices(services, [&](KonsaRecordPtr r, std::optional<QString> e) {
        if (r)
            records.append(r);
        if (e && error)
            *error = e;
    });
    // A failed connection makes no callback, so the error text is supplied here. Callers see both
    // kinds of failure through the same parameter.
    if (!connected && error)
        *error = u"no connection"_qs;
    return records;
}

// Returns the first record whose subject has this identifier, or null. The service and the
// identity type are not compared, so callers pass the records of a single service; with several,
// the match would depend on their order.
KonsaRecordPtr find(const QList<KonsaRecordPtr>& records, const QString& subject)
{
    for (const auto& r : records)
        if (r->subject && r->subject->identifier == subject)
            return r;
    return nullptr;
}

// Counts the access-changed notifications delivered to this process.
struct ChangeCounter {
    // Besides serving as the observer's context, this member makes the struct impossible to copy
    // or move. The callback below depends on that, because it captures this.
    QObject context;
    int count = 0;
    // Counting begins at construction, so tests that prepare records first build the counter after
    // that set-up.
    ChangeCounter()
    {
        Platform::systemCenter().addObserver(Platform::KonsaService::kAccessChangedNotification, &context,
                                             [this](const QString&, const QVariantMap&) { ++count; });
    }
};

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name. Each row gets a machine
// of its own, so records written for one row cannot affect the next.
class TestSimulatedKonsaService : public QObject {
    Q_OBJECT

private slots:
    void writesAreReadBackWithEveryField()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        const QString meetly = workspace.installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        auto& konsa = Platform::konsa();
        // Built before the first write. Three writes, one rewrite and one successful reset make up
        // the 5 notifications expected at the end.
        ChangeCounter changes;

        QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs, true));
        QVERIFY(konsa.setForPath(u"kKonsaServiceCamera"_qs, u"/opt/tool"_qs, false));
        QVERIFY(konsa.setForIndirectObject(u"kKonsaServiceOrvaneEvents"_qs, {u"com.meetly.client"_qs, 0},
                                           {u"com.orvane.Notiva"_qs, 0}, true));

        const auto camera = recordsOf({u"kKonsaServiceCamera"_qs});
        QCOMPARE(camera.size(), 2);
        const auto byBundle = find(camera, u"com.meetly.client"_qs);
        QVERIFY(byBundle);
        QCOMPARE(byBundle->service, u"kKonsaServiceCamera"_qs);
        // setForBundle() and setForPath() take a Boolean: true is stored as full authorization,
        // and false, as for /opt/tool below, as none.
        QCOMPARE(byBundle->authorizationRight, int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(byBundle->subject->type, int(Platform::kKonsaIdentityBundleIdentifier));
        // The record names only the bundle identifier; the path must be the location that
        // installApplication() returned.
        QCOMPARE(byBundle->subjectAttributedEntityPath, std::optional<QString>(meetly));
        QVERIFY(!byBundle->indirectObject);
        const auto byPath = find(camera, u"/opt/tool"_qs);
        QCOMPARE(byPath->authorizationValue, int(Platform::kKonsaAuthorizationNone));
        QCOMPARE(byPath->subject->type, int(Platform::kKonsaIdentityPath));

        // Several services in one request; a second write of the same record keeps its format.
        QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs, false));
        // Camera is asked for twice, yet only 3 records come back: two for the camera and one for
        // the events service. A repeated service must not repeat its records.
        const auto both = recordsOf({u"kKonsaServiceCamera"_qs, u"kKonsaServiceOrvaneEvents"_qs, u"kKonsaServiceCamera"_qs});
        QCOMPARE(both.size(), 3);
        for (const auto& r : both) {
            if (r->service == u"kKonsaServiceOrvaneEvents"_qs)
                QCOMPARE(r->indirectObject, std::optional<KonsaIdentity>(KonsaIdentity{u"com.orvane.Notiva"_qs, 0}));
            else if (r->subject->identifier == u"com.meetly.client"_qs)
                QCOMPARE(r->version, 1);
        }

        QVERIFY(konsa.resetForPath(u"kKonsaServiceCamera"_qs, u"/opt/tool"_qs));
        QVERIFY(!konsa.resetForPath(u"kKonsaServiceCamera"_qs, u"/opt/tool"_qs));  // nothing left to remove
        QCOMPARE(recordsOf({u"kKonsaServiceCamera"_qs}).size(), 1);
        QTRY_COMPARE(changes.count, 5);  // one per committed change, none for the refused reset
    }

    void notificationFollowsTheCommit()
    {
        TestMachine machine;
        QObject context;
        // Starts at -1 so that an observer that was not called differs from one that ran and found
        // no records.
        int seen = -1;
        Platform::systemCenter().addObserver(Platform::KonsaService::kAccessChangedNotification, &context,
                                             [&](const QString&, const QVariantMap&) {
                                                 // The store is read from inside the observer. A
                                                 // notification sent before the commit would find 0
                                                 // records here and fail the comparison with 1.
                                                 seen = int(recordsOf({u"kKonsaServiceMicrophone"_qs}).size());
                                             });
        QVERIFY(Platform::konsa().setForPath(u"kKonsaServiceMicrophone"_qs, u"/opt/rec"_qs, true));
        QTRY_COMPARE(seen, 1);
    }

    void managedRecordRefusesEveryWrite()
    {
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        auto& sim = machine.platform().konsa();
        // The last argument marks the record as managed. It goes in through put(), which plays the
        // part of the administrator; the refusals below concern the ordinary write calls.
        QCOMPARE(sim.put(SimulatedKonsaService::StoredRecord::make(u"kKonsaServiceCamera"_qs, {u"com.meetly.client"_qs, 0},
                                                                   Platform::kKonsaAuthorizationFull, true)),
                 SimulatedKonsaService::WriteResult::Done);
        ChangeCounter changes;
        auto& konsa = Platform::konsa();
        QVERIFY(!konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs, false));
        // A write by path is also refused when the app at that path has a managed record under its
        // bundle identifier. Without this, the path would be a way around the managed choice.
        QVERIFY(!konsa.setForPath(u"kKonsaServiceCamera"_qs, path, false));  // the same app by its path
        QVERIFY(!konsa.resetForBundle(u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs));
        QVERIFY(sim.lastError().contains(u"managed"_qs));

        std::optional<QString> replyError;
        // Set after replyError and atomic, so once the wait below sees it, the error can be read
        // even if the reply came on another thread.
        std::atomic_bool replied = false;
        konsa.setAuthorizationValue({u"com.meetly.client"_qs, 0}, u"kKonsaServiceCamera"_qs, Platform::kKonsaAuthorizationNone,
                                    [&](std::optional<QString> error) {
                                        replyError = error;
                                        replied = true;
                                    });
        QTRY_VERIFY(replied);
        QVERIFY(replyError);

        const auto records = recordsOf({u"kKonsaServiceCamera"_qs});
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()->authorizationValue, int(Platform::kKonsaAuthorizationFull));
        QVERIFY(records.first()->nonModifiable);
        // qWait() runs the event loop, so a notification sent by mistake would be delivered and
        // counted before the check.
        QTest::qWait(20);
        QCOMPARE(changes.count, 0);
    }

    // Choices sent back to back are applied in the order sent: the last one is what is stored,
    // and their replies come in that order too.
    void writesOfOneConnectionApplyInOrder()
    {
        TestMachine machine;
        machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        auto& konsa = Platform::konsa();
        const KonsaIdentity subject{u"com.meetly.client"_qs, 0};
        // Each round sends two neighbouring values from this list and wraps at the end: round 0
        // sends full then limited, round 3 sends add-only then full. The two always differ, so a
        // swapped order shows in the stored value.
        const QList<int> values{Platform::kKonsaAuthorizationFull, Platform::kKonsaAuthorizationLimited,
                                Platform::kKonsaAuthorizationNone, Platform::kKonsaAuthorizationAddOnly};
        for (int round = 0; round < 40; ++round) {
            // The mutex guards the list because replies may come on another thread than the one
            // reading it. Both live for one round only and are captured by reference, so the round
            // has to wait for its two replies before it ends.
            QMutex mutex;
            QList<int> replies;
            for (int i = 0; i < 2; ++i) {
                const int value = values.at((round + i) % values.size());
                // value is captured by copy, because the loop variable is gone by the time a reply
                // may arrive.
                konsa.setAuthorizationValue(subject, u"kKonsaServicePhotos"_qs, value, [&, value](std::optional<QString> error) {
                    // Inside the lambda QVERIFY2 returns only from the lambda. A failed write is
                    // then missing from the list, and the wait below runs out as well.
                    QVERIFY2(!error, qPrintable(error.value_or(QString())));
                    QMutexLocker lock(&mutex);
                    replies.append(value);
                });
            }
            // The size is read under the lock each time the macro tries again.
            QTRY_COMPARE([&] { QMutexLocker lock(&mutex); return replies.size(); }(), qsizetype(2));
            const int last = values.at((round + 1) % values.size());
            QCOMPARE(replies.last(), last);
            QCOMPARE(find(recordsOf({u"kKonsaServicePhotos"_qs}), u"com.meetly.client"_qs)->authorizationValue, last);
        }
    }

    // A write sets the value and keeps the flags it does not name. A managed record that lets
    // standard users change it takes the change, by bundle, by value or by the app's path.
    void writesKeepTheFlagsTheyDoNotSet_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<QString>("write");
        // Two kinds of record and three ways to write give six rows, with names such as "managed,
        // path".
        for (const bool managed : {false, true}) {
            for (const QString& write : {u"bundle"_qs, u"value"_qs, u"path"_qs})
                QTest::addRow("%s, %s", managed ? "managed" : "unmanaged", qPrintable(write)) << managed << write;
        }
    }

    void writesKeepTheFlagsTheyDoNotSet()
    {
        QFETCH(bool, managed);
        QFETCH(QString, write);
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        auto& sim = machine.platform().konsa();
        auto record = SimulatedKonsaService::StoredRecord::make(u"kKonsaServiceCamera"_qs, {u"com.meetly.client"_qs, 0},
                                                                Platform::kKonsaAuthorizationFull, managed);
        // make() takes the managed flag but not this one, so it is set before the record is
        // stored. It is what lets a managed record accept the writes below, which
        // managedRecordRefusesEveryWrite shows being refused without it.
        record.allowStandardUser = true;
        QCOMPARE(sim.put(record), SimulatedKonsaService::WriteResult::Done);

        auto& konsa = Platform::konsa();
        if (write == u"bundle"_qs) {
            QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs, false));
        } else if (write == u"path"_qs) {
            // A write by path is accepted here but does not touch the bundle's record: it creates
            // a second one whose subject is the path and whose flags are both clear.
            QVERIFY(konsa.setForPath(u"kKonsaServiceCamera"_qs, path, false));
            const auto byPath = find(recordsOf({u"kKonsaServiceCamera"_qs}), path);
            QVERIFY(byPath);
            QVERIFY(!byPath->nonModifiable && !byPath->allowStandardUserToSetSystemService);  // a new record
        } else {
            // Starts with a text, so a reply has to clear it for the check below to pass.
            std::optional<QString> replyError = u"no reply"_qs;
            std::atomic_bool replied = false;
            konsa.setAuthorizationValue({u"com.meetly.client"_qs, 0}, u"kKonsaServiceCamera"_qs,
                                        Platform::kKonsaAuthorizationNone, [&](std::optional<QString> error) {
                                            replyError = error;
                                            replied = true;
                                        });
            QTRY_VERIFY(replied);
            QVERIFY2(!replyError, qPrintable(replyError.value_or(QString())));
        }

        const auto byBundle = find(recordsOf({u"kKonsaServiceCamera"_qs}), u"com.meetly.client"_qs);
        // After a write by path the bundle's record still holds its full authorization, since the
        // change went to the new record. The other two ways change this record to none.
        QCOMPARE(byBundle->authorizationValue,
                 write == u"path"_qs ? int(Platform::kKonsaAuthorizationFull) : int(Platform::kKonsaAuthorizationNone));
        QCOMPARE(byBundle->nonModifiable, managed);
        // The stored allowStandardUser flag is read back under this longer name.
        QVERIFY(byBundle->allowStandardUserToSetSystemService);
    }

    // A grant may be written before its app is installed: it is attributed to the app, with no
    // location until the app is there, and with the app's location from then on.
    void bundleRecordsFindTheirAppWhenRead()
    {
        TestMachine machine;
        auto& konsa = Platform::konsa();
        QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.later.app"_qs, true));
        auto record = find(recordsOf({u"kKonsaServiceCamera"_qs}), u"com.later.app"_qs);
        // Attribution and location are separate: the record counts as belonging to an app although
        // no path can be given yet.
        QVERIFY(record->hasSubjectAttributedEntity);
        QVERIFY(!record->subjectAttributedEntityPath);

        const QString path = machine.platform().workspace().installApplication(u"com.later.app"_qs, u"Later"_qs);
        // Nothing was written since the grant, so the path can only come from looking up the app
        // while reading.
        record = find(recordsOf({u"kKonsaServiceCamera"_qs}), u"com.later.app"_qs);
        QCOMPARE(record->subjectAttributedEntityPath, std::optional<QString>(path));
        // The simulation's own listing must do the same lookup. The machine holds a single record,
        // so index 0 is this one.
        QCOMPARE(machine.platform().konsa().allRecords().value(0)->subjectAttributedEntityPath, std::optional<QString>(path));
    }

    void invalidWritesAreRefused_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("value");
        // Each row spoils one column. The quote in this service name would end a string in an SQL
        // statement built by joining text, so the name has to be refused before it can do that.
        QTest::newRow("unknown service") << u"Camera'; DROP TABLE consents; --"_qs << u"com.a"_qs << 0 << 2;
        QTest::newRow("empty subject") << u"kKonsaServiceCamera"_qs << QString() << 0 << 2;
        // Type 1 marks the subject as a path, and a path has to be absolute: tool is refused,
        // while other tests store /opt/tool.
        QTest::newRow("relative path") << u"kKonsaServiceCamera"_qs << u"tool"_qs << 1 << 2;
        QTest::newRow("bad value") << u"kKonsaServiceCamera"_qs << u"com.a"_qs << 0 << 1;
    }

    void invalidWritesAreRefused()
    {
        QFETCH(QString, service);
        QFETCH(QString, subject);
        QFETCH(int, type);
        QFETCH(int, value);
        TestMachine machine;
        auto& sim = machine.platform().konsa();
        // A refused record is reported as Invalid, and the empty list below shows that no part of
        // it was stored.
        QCOMPARE(sim.put(SimulatedKonsaService::StoredRecord::make(service, {subject, type}, value)),
                 SimulatedKonsaService::WriteResult::Invalid);
        QVERIFY(sim.allRecords().isEmpty());
        QVERIFY(Platform::konsa().setForBundle(u"kKonsaServiceCamera"_qs, u"com.a"_qs, true));  // the table is intact
    }

    void testControlsFailOneCall()
    {
        TestMachine machine;
        auto& sim = machine.platform().konsa();
        auto& konsa = Platform::konsa();
        QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.a"_qs, true));

        // The control applies to one write: com.b fails, and com.c right after it succeeds without
        // any reset.
        sim.failNextWrite();
        QVERIFY(!konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.b"_qs, true));
        QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.c"_qs, true));

        // A failed connection is reported by the return value alone. The callback must stay
        // uncalled, which is why recordsOf adds an error text of its own.
        sim.failNextConnection();
        bool called = false;
        QVERIFY(!konsa.recordsByServices({u"kKonsaServiceCamera"_qs}, [&](KonsaRecordPtr, std::optional<QString>) { called = true; }));
        QVERIFY(!called);

        // Here the connection succeeds and the query fails, so the given text arrives through the
        // callback and not as "no connection".
        sim.failNextQuery(u"database is busy"_qs);
        std::optional<QString> error;
        QVERIFY(recordsOf({u"kKonsaServiceCamera"_qs}, &error).isEmpty());
        QCOMPARE(error, std::optional<QString>(u"database is busy"_qs));

        // recordsOf writes to the error only when there is one, so the old text would otherwise
        // still be there after a good read.
        error.reset();
        const auto records = recordsOf({u"kKonsaServiceCamera"_qs}, &error);
        QVERIFY(!error);
        QCOMPARE(records.size(), 2);  // a and c; b was never written
    }

    // Four readers make 50 requests each, 200 in all, while this thread writes 100 records. A read
    // must not lose its connection because a write is under way.
    void readsFromPoolThreadsWhileWriting()
    {
        TestMachine machine;
        auto& konsa = Platform::konsa();
        std::atomic_int failures = 0;
        QList<QFuture<void>> readers;
        for (int t = 0; t < 4; ++t)
            readers << QtConcurrent::run([&] {
                // Failures are counted in an atomic and checked on the test's thread, because a
                // QVERIFY here would leave only the lambda and not the test.
                for (int i = 0; i < 50; ++i)
                    if (!Platform::konsa().recordsByServices({u"kKonsaServiceCamera"_qs}, [](KonsaRecordPtr, std::optional<QString>) {}))
                        ++failures;
            });
        // The identifiers run from com.app0 to com.app99 with no repeats, so exactly 100 records
        // must exist at the end. Even numbers are granted and odd ones denied.
        for (int i = 0; i < 100; ++i)
            QVERIFY(konsa.setForBundle(u"kKonsaServiceCamera"_qs, u"com.app%1"_qs.arg(i), i % 2 == 0));
        // The readers hold a reference to the counter, so they have to finish before it is read
        // and before it goes out of scope.
        for (auto& f : readers)
            f.waitForFinished();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(recordsOf({u"kKonsaServiceCamera"_qs}).size(), 100);
    }

    void designatedRequirementIdentity()
    {
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.meetly.client"_qs, u"Meetly"_qs);
        auto& konsa = Platform::konsa();
        QCOMPARE(konsa.designatedRequirementIdentity(path, u"com.meetly.client"_qs),
                 std::optional<KonsaIdentity>(KonsaIdentity{u"com.meetly.client"_qs, 0}));
        // With no app at the path the result is empty, even though a bundle identifier is passed.
        // The identity is not simply made from that argument.
        QVERIFY(!konsa.designatedRequirementIdentity(machine.path() + u"/nothing.app"_qs, u"com.x"_qs));
    }

    void dovractlVerbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");  // a line of `konsa list` afterwards, or a part of the reason
        // A listed line has six fields separated by tabs: service, subject, kind of subject,
        // value, flags and indirect object. A dash stands for an empty field, as in the last two
        // here.
        QTest::newRow("set by bundle") << QStringList{u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.meetly.client"_qs, u"limited"_qs}
                                       << 0 << u"kKonsaServiceCamera\tcom.meetly.client\tbundle\tlimited\t-\t-"_qs;
        QTest::newRow("set by path, managed")
            << QStringList{u"set"_qs, u"kKonsaServiceMicrophone"_qs, u"/opt/rec"_qs, u"full"_qs, u"--path"_qs, u"--managed"_qs}
            << 0 << u"kKonsaServiceMicrophone\t/opt/rec\tpath\tfull\tmanaged\t-"_qs;
        QTest::newRow("set automation pair")
            << QStringList{u"set"_qs, u"kKonsaServiceOrvaneEvents"_qs, u"com.a"_qs, u"none"_qs, u"--indirect"_qs, u"com.b"_qs}
            << 0 << u"kKonsaServiceOrvaneEvents\tcom.a\tbundle\tnone\t-\tcom.b"_qs;
        // For rows with exit code 1 the last column holds a part of the error message instead of a
        // line of the list.
        QTest::newRow("bad value") << QStringList{u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.a"_qs, u"yes"_qs} << 1
                                   << u"unknown value 'yes'"_qs;
        QTest::newRow("bad service") << QStringList{u"set"_qs, u"camera"_qs, u"com.a"_qs, u"full"_qs} << 1
                                     << u"unknown consent service"_qs;
        QTest::newRow("relative path") << QStringList{u"set"_qs, u"kKonsaServiceCamera"_qs, u"rec"_qs, u"full"_qs, u"--path"_qs}
                                       << 1 << u"absolute path"_qs;
        QTest::newRow("set managed for standard users")
            << QStringList{u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.a"_qs, u"full"_qs, u"--managed"_qs, u"--standard-user"_qs}
            << 0 << u"kKonsaServiceCamera\tcom.a\tbundle\tfull\tmanaged,standard-user\t-"_qs;
        // This row and the next rely on the managed calendar record that dovractlVerbs stores
        // before it runs the verb.
        QTest::newRow("set managed") << QStringList{u"set"_qs, u"kKonsaServiceCalendar"_qs, u"com.managed"_qs, u"full"_qs} << 1
                                     << u"managed"_qs;
        QTest::newRow("reset managed") << QStringList{u"reset"_qs, u"kKonsaServiceCalendar"_qs, u"com.managed"_qs} << 1
                                       << u"managed"_qs;
        QTest::newRow("reset missing") << QStringList{u"reset"_qs, u"kKonsaServiceCamera"_qs, u"com.none"_qs} << 1
                                       << u"no record"_qs;
        // Removes the com.old record stored by the test. There is no line to look for afterwards,
        // so the test checks that the identifier has gone from the list.
        QTest::newRow("reset") << QStringList{u"reset"_qs, u"kKonsaServiceCamera"_qs, u"com.old"_qs} << 0 << QString();
    }

    void dovractlVerbs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        TestMachine machine;
        auto& sim = machine.platform().konsa();
        // Two records are prepared for every row, one managed and one ordinary. The count of two
        // lines after a refused verb depends on exactly these.
        QCOMPARE(sim.put(SimulatedKonsaService::StoredRecord::make(u"kKonsaServiceCalendar"_qs, {u"com.managed"_qs, 0},
                                                                   Platform::kKonsaAuthorizationNone, true)),
                 SimulatedKonsaService::WriteResult::Done);
        QVERIFY(Platform::konsa().setForBundle(u"kKonsaServiceCamera"_qs, u"com.old"_qs, true));
        ChangeCounter changes;

        QString out, err;
        QCOMPARE(machine.dovractl(QStringList{u"konsa"_qs} + args, &out, &err), exitCode);
        QString list;
        QCOMPARE(machine.dovractl({u"konsa"_qs, u"list"_qs}, &list), 0);
        if (exitCode == 0) {
            // The list is split into lines and a whole line has to match, so an extra flag or a
            // changed value fails the row. On failure the full list is printed.
            QVERIFY2(output.isEmpty() || list.split(u'\n').contains(output), qPrintable(list));
            QTRY_COMPARE(changes.count, 1);  // through the machine-wide journal
            if (args.first() == u"reset"_qs)
                QVERIFY(!list.contains(u"com.old"_qs));
        } else {
            // A refusal prints exactly one line, and that line must contain the expected reason.
            QCOMPARE(err.count(u'\n'), 1);
            QVERIFY2(err.contains(output), qPrintable(err));
            // One line for each of the two prepared records and no heading, so a refused verb has
            // neither added nor removed a record.
            QCOMPARE(list.count(u'\n'), 2);  // unchanged
            QTest::qWait(50);
            QCOMPARE(changes.count, 0);
        }
    }

    void seedsDemoAndLargeMachines()
    {
        TestMachine demo(Simulated::DemoMachine::Content::Demo);
        const auto records = demo.platform().konsa().allRecords();
        QSet<QString> services;
        bool managed = false, byPath = false, indirect = false;
        for (const auto& r : records) {
            services.insert(r->service);
            managed |= r->nonModifiable;
            byPath |= r->subject->type == Platform::kKonsaIdentityPath;
            indirect |= r->indirectObject.has_value();
            // This holds for records whose subject is a path as well, so each one in the demo must
            // lead to an installed app.
            QVERIFY2(r->subjectAttributedEntityPath, qPrintable(r->subject->identifier));  // every demo app is installed
        }
        QVERIFY(services.size() >= 15);
        QVERIFY(managed && byPath && indirect);

        // Declared before the platform that works in it, so it is destroyed after that platform
        // and the files stay in place while they are in use.
        QTemporaryDir dir;
        Simulated::DemoMachine::SeedOptions options{Simulated::DemoMachine::Content::Large, 40};
        QString error;
        const Simulated::Machine large(dir.path() + u"/m"_qs);
        // The machine is filled before a platform is opened on its root, so the records read below
        // come from what seeding left on disk.
        QVERIFY2(Simulated::DemoMachine::seed(large, options, &error), qPrintable(error));
        Simulated::SimulatedPlatform platform(large.root());
        const auto generated = platform.konsa().allRecords();
        // Seeding with 40 apps gives 160 records, four for each app on average.
        QCOMPARE(generated.size(), 160);
        QSet<QString> subjects;
        // The path is dereferenced without a check, so each generated record must have an
        // installed app. Counting distinct paths then shows that the records are spread over all
        // 40 apps.
        for (const auto& r : generated)
            subjects.insert(*r->subjectAttributedEntityPath);
        QCOMPARE(subjects.size(), 40);
    }
};

// The application object created here gives the QTRY macros and qWait() an event loop in which
// queued notifications can be delivered.
QTEST_MAIN(TestSimulatedKonsaService)
#include "tst_SimulatedKonsaService.moc"
