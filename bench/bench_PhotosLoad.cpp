// The photos list's load beside the calendars list's (the generic per-app service) over as many
// records, with the photo picker's log.
//
//   bench_PhotosLoad [APPS…]     (default 2000 20000; one photos and one calendars record per app,
//                                 5,000 picker-log entries)
//   PHOTOS_BENCH_RUNS=N          runs per size (default 5)
//
// Each run makes a new service and loads it twice: the first load makes every row ("first"),
// the second finds nothing changed ("again") and must make no row. Best and median in ms, and
// the photos/calendars ratio of the medians.

#include "Platform/PropertyList.h"
#include "Platform/PhotoLibrary.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/ConsentPanes/PrivacyCalendarItem.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotosService.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace KonsaServiceID;

namespace {

constexpr int kPickerEntries = 5000;

struct Stats {
    double best = 0, median = 0;
};
// Sorts its own copy, so the caller's samples keep their order. The median is the element at half
// the size: the third of five, or the upper middle one of an even count. The list must not be
// empty.
Stats stats(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.first(), samples.at(samples.size() / 2)};
}

// Fills the machine's files through a platform object of its own, which is gone before main opens
// the same machine for the timed loads. Each failure ends the program, so no timing is taken on a
// half-filled machine.
void seed(const Simulated::Machine& machine, int apps)
{
    QString error;
    if (!Simulated::DemoMachine::seed(machine, {Simulated::DemoMachine::Content::Large, apps}, &error))
        qFatal("seed: %s", qPrintable(error));
    Simulated::SimulatedPlatform platform(machine.root());
    QList<Simulated::SimulatedKonsaService::StoredRecord> records;
    QVariantList log;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < apps; ++i) {
        // The index is padded to five digits, so app 7 becomes com.generated.app00007. The picker
        // log below builds its ids the same way, which ties its entries to these records.
        const QString id = QStringLiteral("com.generated.app%1").arg(i, 5, 10, QLatin1Char('0'));
        const Platform::KonsaIdentity subject{id, Platform::kKonsaIdentityBundleIdentifier};
        // Odd apps get full access and even ones limited, so the photos list has both kinds to
        // deal with.
        auto photos = Simulated::SimulatedKonsaService::StoredRecord::make(
            kKonsaServicePhotos, subject, i % 2 ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationLimited);
        photos.version = 2;
        records << photos
                << Simulated::SimulatedKonsaService::StoredRecord::make(kKonsaServiceCalendar, subject,
                                                                         Platform::kKonsaAuthorizationFull);
    }
    for (int i = 0; i < kPickerEntries; ++i) {
        // Wraps round the apps: with 2000 of them the first 1000 get three entries and the others
        // two, while with 20000 only the first 5000 get one.
        const QString id = QStringLiteral("com.generated.app%1").arg(i % apps, 5, 10, QLatin1Char('0'));
        // Entries step back a minute at a time, newest first, so the last lies 4999 minutes, about
        // three and a half days, before now.
        log << QVariantMap{{Platform::PhotoLibrary::kPickerClientKey, id},
                           {Platform::PhotoLibrary::kPickerDateKey, now.addSecs(-60 * i)},
                           {Platform::PhotoLibrary::kPickerUsesOptionsKey, i % 3 == 0}};
    }
    if (platform.konsa().putAll(records) != Simulated::SimulatedKonsaService::WriteResult::Done)
        qFatal("records: %s", qPrintable(platform.konsa().lastError()));
    if (!Platform::PropertyList::writeFile(machine.path(QStringLiteral("photospicker.plist")),
                                           QVariantMap{{QStringLiteral("Presentations"), log}}))
        qFatal("cannot write the picker log");
}

// Collects over the runs of one list at one size: the times and madeAgain accumulate, while rows
// holds the count of the latest run.
struct Timing {
    QList<double> first, again;
    qsizetype rows = 0;
    qsizetype madeAgain = 0;
};

// The factory returns a new service that this function owns and deletes on return, so no run finds
// rows left by an earlier one. It must therefore hand over a fresh, unshared object.
void run(Timing& timing, const std::function<KonsaAuthService*()>& make)
{
    std::unique_ptr<KonsaAuthService> service(make());
    // Started after the service is made, so its construction is not part of the first load's time.
    QElapsedTimer t;
    t.start();
    // Runs a nested event loop until the load's coroutine has finished, so the time covers the
    // whole load and not just its start.
    QCoro::waitFor(service->loadAppList());
    timing.first << double(t.nsecsElapsed()) / 1e6;
    timing.rows = service->appList().size();
    // Counts the item objects the service owns, not the list's length, which would stay the same
    // if rows were replaced by new ones. It is taken before the restart to keep the search out of
    // the second time.
    const qsizetype before = service->findChildren<ApplicationKonsaAuthItem*>(Qt::FindDirectChildrenOnly).size();
    t.restart();
    QCoro::waitFor(service->loadAppList());
    timing.again << double(t.nsecsElapsed()) / 1e6;
    timing.madeAgain += service->findChildren<ApplicationKonsaAuthItem*>(Qt::FindDirectChildrenOnly).size() - before;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object, which picks its platform plugin on construction.
    // A value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    QList<int> sizes;
    for (const QString& arg : app.arguments().mid(1))
        sizes << arg.toInt();
    if (sizes.isEmpty())
        sizes = {2000, 20000};
    // An unset, non-numeric, zero or negative value falls back to 5, so stats gets at least one
    // sample.
    const int runs = qEnvironmentVariableIntValue("PHOTOS_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("PHOTOS_BENCH_RUNS") : 5;

    std::printf("%7s %8s %13s %13s %13s %13s %8s %12s\n", "records", "list", "first best", "first med", "again best",
                "again med", "ratio", "rows again");
    for (const int apps : sizes) {
        // Declared before the platform, so the directory is removed only after the platform that
        // uses it is destroyed.
        QTemporaryDir dir;
        const Simulated::Machine machine(dir.path() + QStringLiteral("/machine"));
        seed(machine, apps);
        Simulated::SimulatedPlatform platform(machine.root());
        // The services are handed no platform when made, so the simulated one has to be installed
        // before the first of them.
        platform.install();

        Timing photos, calendars;
        // The two lists take turns within each round, so a slow spell of the computer is likely to
        // touch both. No warm-up round is dropped; the first one counts too.
        for (int i = 0; i < runs; ++i) {
            run(calendars, [] {
                return new KonsaAuthService(kKonsaServiceCalendar, QStringLiteral("CALENDARS"),
                                            PrivacyService::IconSource::none(), false, QStringList(),
                                            KonsaAuthService::itemType<PrivacyCalendarItem>());
            });
            run(photos, [] { return new PrivacyPhotosService; });
        }
        const Stats pf = stats(photos.first), pa = stats(photos.again), cf = stats(calendars.first),
                    ca = stats(calendars.again);
        std::printf("%7d %8s %13.1f %13.1f %13.1f %13.1f %8s %12s\n", apps, "calendars", cf.best, cf.median, ca.best,
                    ca.median, "", qPrintable(QString::number(calendars.madeAgain)));
        // The ratio compares the first loads: medians of 30 ms for photos and 20 ms for calendars
        // print 1.50x. The last column is the sum over all runs, so one row remade in each of five
        // runs would show as 5.
        std::printf("%7d %8s %13.1f %13.1f %13.1f %13.1f %7.2fx %12s\n", apps, "photos", pf.best, pf.median, pa.best,
                    pa.median, pf.median / cf.median, qPrintable(QString::number(photos.madeAgain)));
        std::printf("        (rows: calendars %lld, photos %lld; again/again ratio %.2fx)\n", qint64(calendars.rows),
                    qint64(photos.rows), pa.median / ca.median);
        std::fflush(stdout);
    }
    return 0;
}
