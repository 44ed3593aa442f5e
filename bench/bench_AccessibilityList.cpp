// The accessibility list build, with the marking of profile-managed apps, beside the camera list
// built from as many records in the same run.
//
//   bench_AccessibilityList [APPS…]     (default 2000 20000; one accessibility and one camera record per app)
//   LIST_BENCH_RUNS=N                   timed builds per service and size (default 5)
//   LIST_BENCH_MANAGED=N                managed bundle identifiers in the profile (default 100)
//   LIST_BENCH_MACHINES=DIR             keep the generated machines in DIR and reuse them
//
// For each size: a generated machine (seed --large) whose profile manages N of its apps, the
// shared provider's records read once, then for each run a new service of each kind whose first
// delivery of those records builds its list. Timed from the delivery to the published list: the
// wall time, and the GUI thread's CPU time in that span (row creation; names, bundles and the
// profile are read on a pool thread).

#include "BenchStats.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedConfigurationProfiles.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Privacy/ConsentPanes/KonsaServiceAccessibility.h"
#include "Privacy/ConsentPanes/KonsaServiceCamera.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

void waitUntil(const std::function<bool()>& done, int timeoutMs = 600000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            qFatal("timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

struct Build {
    double wallMs = 0;
    double guiMs = 0;
    qsizetype rows = 0;
    qsizetype managed = 0;
};

// One service made anew; its first delivery of the provider's records builds the list.
Build measure(const std::function<KonsaService*()>& make, qsizetype expectedRows)
{
    std::unique_ptr<KonsaService> service(make());
    QElapsedTimer wall;
    double cpuAtDelivery = 0;
    Build build;
    bool published = false;
    QObject::connect(service.get(), &PrivacyService::didLoadChanged, service.get(), [&](bool loaded) {
        if (!loaded)
            return;
        wall.start();
        cpuAtDelivery = threadCpuMs();
    });
    QObject::connect(service.get(), &PrivacyService::appListChanged, service.get(), [&] {
        if (published || service->appList().size() != expectedRows)
            return;
        build.guiMs = threadCpuMs() - cpuAtDelivery;
        build.wallMs = double(wall.nsecsElapsed()) / 1e6;
        published = true;
    });
    // An idle wait: the GUI thread's CPU time is what the build costs it.
    QEventLoop loop;
    QObject::connect(service.get(), &PrivacyService::appListChanged, &loop, [&] {
        if (published)
            loop.quit();
    });
    if (!published)
        loop.exec();
    build.rows = service->appList().size();
    for (const ApplicationItem* row : service->appList())
        build.managed += row->itemISManaged();
    return build;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    QList<int> sizes;
    for (const QString& arg : app.arguments().mid(1)) {
        if (!arg.startsWith(QLatin1String("--")))
            sizes << arg.toInt();
    }
    if (sizes.isEmpty())
        sizes = {2000, 20000};
    const int runs = qEnvironmentVariableIntValue("LIST_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("LIST_BENCH_RUNS") : 5;
    const int managedCount =
        qEnvironmentVariableIsSet("LIST_BENCH_MANAGED") ? qEnvironmentVariableIntValue("LIST_BENCH_MANAGED") : 100;

    // One machine per process: the shared provider lives for the process.
    if (sizes.size() > 1) {
        std::printf("%8s %8s %8s %14s %14s %10s %16s %16s\n", "apps", "rows", "managed", "camera ms", "access. ms", "ratio",
                    "camera GUI ms", "access. GUI ms");
        std::fflush(stdout);
        for (const int apps : sizes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), {QString::number(apps), QStringLiteral("--row-only")});
            child.waitForFinished(-1);
        }
        return 0;
    }
    const int apps = sizes.first();
    if (!app.arguments().contains(QStringLiteral("--row-only")))
        std::printf("%8s %8s %8s %14s %14s %10s %16s %16s\n", "apps", "rows", "managed", "camera ms", "access. ms", "ratio",
                    "camera GUI ms", "access. GUI ms");

    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("LIST_BENCH_MACHINES");
    const Simulated::Machine machine(kept.isEmpty() ? dir.path() + QStringLiteral("/machine")
                                                    : kept + QStringLiteral("/large-%1").arg(apps));
    if (!machine.exists()) {
        QString error;
        if (!Simulated::DemoMachine::seed(machine, {Simulated::DemoMachine::Content::Large, apps}, &error))
            qFatal("seed: %s", qPrintable(error));
    }
    Simulated::SimulatedPlatform platform(machine.root());
    platform.install();
    QStringList managed;
    for (int i = 0; i < managedCount; ++i)
        managed << QStringLiteral("com.generated.app%1").arg(qint64(i) * apps / std::max(managedCount, 1), 5, 10, QLatin1Char('0'));
    if (!platform.configurationProfiles().setManagedAccessibilityBundleIdentifiers(managed))
        qFatal("cannot install the profile");

    // The shared provider reads the records once, and its own services build their lists; the
    // runs start when everything has settled.
    PrivacyServicesProvider& provider = PrivacyServicesProvider::shared();
    waitUntil([&] { return provider.didLoadKonsaServices(); });
    auto* camera = qobject_cast<KonsaService*>(provider.serviceWithID(QStringLiteral("CAMERA")));
    auto* accessibility = qobject_cast<KonsaService*>(provider.serviceWithID(QStringLiteral("ACCESSIBILITY")));
    if (!camera || !accessibility)
        qFatal("the service list has no camera or accessibility service");
    waitUntil([&] { return camera->appList().size() == apps && accessibility->appList().size() == apps; });

    QList<double> cameraMs, accessibilityMs, cameraGui, accessibilityGui;
    qsizetype marked = 0;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches
        const Build cameraBuild = measure([] { return new KonsaServiceCamera; }, apps);
        const Build accessibilityBuild = measure([] { return new KonsaServiceAccessibility; }, apps);
        marked = accessibilityBuild.managed;
        if (run == 0)
            continue;
        cameraMs << cameraBuild.wallMs;
        cameraGui << cameraBuild.guiMs;
        accessibilityMs << accessibilityBuild.wallMs;
        accessibilityGui << accessibilityBuild.guiMs;
    }
    const double cameraMedian = median(cameraMs), accessibilityMedian = median(accessibilityMs);
    std::printf("%8d %8d %8lld %14.1f %14.1f %9.2fx %16.1f %16.1f\n", apps, apps, qint64(marked), cameraMedian,
                accessibilityMedian, accessibilityMedian / cameraMedian, median(cameraGui), median(accessibilityGui));
    std::fflush(stdout);
    return 0;
}
