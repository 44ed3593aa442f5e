// The local-network service's load and publication, beside a baseline.
//
//   bench_LocalNetwork [RULES…]          (default 2000)
//   LOCAL_NETWORK_BENCH_RUNS=N            timed runs per size (default 7)
//   LOCAL_NETWORK_BENCH_MACHINES=DIR      keep the generated machines in DIR and reuse them
//
// For each size: a machine with that many apps (seed --large) and the user's local-network
// configuration with one allowed rule per app; then the best and median of several runs of
//  - the baseline: one workspace path look-up and one FSUtil::displayName call per app, made
//    directly, one after the other;
//  - the load: a new service, from its creation until its rows are shown (the configuration read
//    and the rows worked out on the service's working queue, the rows made on the GUI thread),
//    with the time the GUI thread spent on it.

#include "BenchSupport.h"

#include "Platform/NetworkConfigurationStore.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedNetworkConfigurationStore.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Platform/Workspace.h"
#include "Privacy/OtherSettings/PrivacyLocalNetworkService.h"
#include "Support/FSUtil.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// The apps' bundle identifiers, in order.
QStringList installedIdentifiers(Simulated::SimulatedPlatform& platform)
{
    QStringList identifiers = platform.workspace().installedApplications().keys();
    identifiers.sort();
    return identifiers;
}

void writeConfiguration(Simulated::SimulatedPlatform& platform, const QStringList& identifiers)
{
    QList<Platform::NetworkPathRule> rules;
    for (const QString& identifier : identifiers) {
        Platform::NetworkPathRule rule = Platform::NetworkPathRule::withSigningIdentifier(identifier);
        rule.multicastPreferenceSet = true;
        rules.append(rule);
    }
    QString error;
    const bool stored = platform.networkConfigurations().update(
        [&](QList<Platform::NetworkConfiguration>& configurations, QString*) {
            configurations = {{PrivacyLocalNetworkService::kConfigurationName, Platform::NetworkPathController{rules}}};
            return true;
        },
        &error);
    if (!stored)
        qFatal("cannot write the configuration: %s", qPrintable(error));
}

qsizetype baseline(const QStringList& identifiers)
{
    qsizetype named = 0;
    for (const QString& identifier : identifiers)
        named += FSUtil::displayName(Platform::workspace().applicationPath(identifier)).isEmpty() ? 0 : 1;
    return named;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    const int runs = Bench::runs("LOCAL_NETWORK_BENCH_RUNS");
    const QStringList arguments = app.arguments();
    const QList<int> sizes = arguments.size() > 1 ? Bench::sizes(arguments) : QList<int>{2000};

    std::printf("%8s %13s %13s %12s %12s %11s %11s %11s\n", "rules", "baseline best", "baseline med", "load best",
                "load med", "ratio best", "ratio med", "GUI med");
    for (const int size : sizes) {
        QTemporaryDir dir;
        const Simulated::Machine machine =
            Bench::largeMachine(dir, "LOCAL_NETWORK_BENCH_MACHINES", QStringLiteral("localnetwork-%1").arg(size), size);
        Simulated::SimulatedPlatform platform(machine.root());
        platform.install();
        const QStringList identifiers = installedIdentifiers(platform);
        writeConfiguration(platform, identifiers);

        QList<double> baselineMs, loadMs, guiMs;
        for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches
            QElapsedTimer t;
            t.start();
            if (baseline(identifiers) != size)
                qFatal("the baseline named fewer apps than %d", size);
            const double base = Bench::millisecondsSince(t);

            t.restart();
            double gui = 0;
            auto service = std::make_unique<PrivacyLocalNetworkService>();
            gui += Bench::millisecondsSince(t);
            while (service->appList().size() != size) {
                QElapsedTimer busy;
                busy.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                gui += Bench::millisecondsSince(busy);
                QThread::usleep(20);
            }
            const double load = Bench::millisecondsSince(t);
            service.reset();
            QCoreApplication::processEvents();
            if (run == 0)
                continue;
            baselineMs << base;
            loadMs << load;
            guiMs << gui;
        }
        const Bench::Stats base = Bench::stats(baselineMs), load = Bench::stats(loadMs), gui = Bench::stats(guiMs);
        std::printf("%8d %13.2f %13.2f %12.2f %12.2f %10.2fx %10.2fx %11.2f\n", size, base.best, base.median, load.best,
                    load.median, load.best / base.best, load.median / base.median, gui.median);
        std::fflush(stdout);
    }
    return 0;
}
