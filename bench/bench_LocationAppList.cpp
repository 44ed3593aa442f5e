// The Location Services page's list build, beside a baseline, and the merge of an unchanged list.
//
//   bench_LocationAppList [CLIENTS…]     (default 200 2000 20000)
//   LOCATION_BENCH_RUNS=N                 timed runs per size (default 7)
//   LOCATION_BENCH_MACHINES=DIR           keep the generated machines in DIR and reuse them
//
// For each size: a machine with that many apps (seed --large) and one location client per app,
// half of them known by bundle identifier and path, half by the executable inside the app; then
// the best and median of several runs of
//  - the baseline: the client dictionary read, and each client's display name looked up once;
//  - the build: the list build the page runs off the GUI thread;
//  - the merge: an unchanged rebuilt list brought into the shown rows on the GUI thread (it must
//    replace no row).
// The per-client log line of recent use is switched off: its cost is the log's, not the build's.

#include "BenchSupport.h"

#include "Platform/LocationService.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedClock.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Platform/Simulated/StateFile.h"
#include "Privacy/Location/LocationAppList.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Support/FSUtil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// One client per installed app: even ones by bundle identifier and path, odd ones by the
// executable inside the app; every third allowed, every fifth used in the last hour.
void writeClients(Simulated::SimulatedPlatform& platform)
{
    const QHash<QString, QString> apps = platform.workspace().installedApplications();
    QStringList identifiers = apps.keys();
    identifiers.sort();
    const double recent = Platform::LocationService::referenceSeconds(platform.clock().now().addSecs(-3600));
    QVariantMap clients;
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        const QString& identifier = identifiers.at(i);
        const QString& path = apps.value(identifier);
        QVariantMap info{{QStringLiteral("EntityClass"), qint64(1)}, {QStringLiteral("Authorized"), i % 3 == 0}};
        if (i % 2 == 0) {
            info.insert(Platform::LocationService::kBundleIdKey, identifier);
            info.insert(Platform::LocationService::kBundlePathKey, path);
        } else {
            const QString executable = QFileInfo(path).completeBaseName().remove(QLatin1Char(' '));
            info.insert(Platform::LocationService::kExecutableKey, path + QStringLiteral("/Contents/Bin/") + executable);
        }
        if (i % 5 == 0)
            info.insert(Platform::LocationService::kTimeStoppedKey, recent);
        clients.insert(identifier, info);
    }
    if (!Simulated::StateFile(platform.machine().locationFile())
             .write({{QStringLiteral("Enabled"), true}, {QStringLiteral("Clients"), clients}}))
        qFatal("cannot write the location clients");
}

// What the baseline touches: the client dictionary, and one display name per client.
qsizetype baseline()
{
    const std::optional<QVariantMap> clients = Platform::location().clients();
    qsizetype named = 0;
    for (const QVariant& value : *clients) {
        const QVariantMap info = value.toMap();
        QString path = info.value(Platform::LocationService::kBundlePathKey).toString();
        if (path.isEmpty())
            path = info.value(Platform::LocationService::kExecutableKey).toString();
        named += FSUtil::displayName(path).isEmpty() ? 0 : 1;
    }
    return named;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    const int runs = Bench::runs("LOCATION_BENCH_RUNS");

    std::printf("%8s %8s %13s %13s %12s %12s %11s %11s %11s %11s\n", "clients", "rows", "baseline best", "baseline med",
                "build best", "build med", "ratio best", "ratio med", "merge med", "merge/build");
    for (const int size : Bench::sizes(app.arguments())) {
        QTemporaryDir dir;
        bool seeded = false;
        const Simulated::Machine machine =
            Bench::largeMachine(dir, "LOCATION_BENCH_MACHINES", QStringLiteral("location-%1").arg(size), size, &seeded);
        Simulated::SimulatedPlatform platform(machine.root());
        platform.install();
        if (seeded)
            writeClients(platform);

        PrivacyLocationService service;
        QList<double> baselineMs, buildMs, mergeMs;
        qsizetype rows = 0;
        for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches and shows the list
            QElapsedTimer t;
            t.start();
            if (baseline() != size)
                qFatal("the baseline named fewer clients than %d", size);
            const double base = Bench::millisecondsSince(t);

            t.restart();
            LocationAppListBuilder builder(LocationFixedPaths::current());
            const LocationAppList list = builder.build(platform.clock().now());
            const double build = Bench::millisecondsSince(t);
            rows = list.rows.size();

            if (run == 0) {
                service.mergeAppList(list.rows);  // nothing shown yet: the rows are made
                continue;
            }
            const QList<ApplicationItem*> shown = service.appList();
            t.restart();
            service.mergeAppList(list.rows);
            const double merge = Bench::millisecondsSince(t);
            if (service.appList() != shown)
                qFatal("the merge of an unchanged list replaced rows");
            baselineMs << base;
            buildMs << build;
            mergeMs << merge;
        }
        const Bench::Stats base = Bench::stats(baselineMs), build = Bench::stats(buildMs), merge = Bench::stats(mergeMs);
        std::printf("%8d %8lld %13.2f %13.2f %12.2f %12.2f %10.2fx %10.2fx %11.3f %10.2f%%\n", size, qint64(rows),
                    base.best, base.median, build.best, build.median, build.best / base.best, build.median / base.median,
                    merge.median, 100.0 * merge.median / build.median);
        std::fflush(stdout);
    }
    return 0;
}
