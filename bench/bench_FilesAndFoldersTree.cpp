// The files and folders tree build, beside a baseline.
//
//   bench_FilesAndFoldersTree [APPS…]     (default 200 2000 20000)
//   FILES_BENCH_RUNS=N                    timed runs per size (default 7)
//   FILES_BENCH_MACHINES=DIR              keep the generated machines in DIR and reuse them
//
// For each size: a machine with that many apps (seed --large), and for every app three folder
// records (Desktop, Documents, Downloads); one app in ten also has full disk access, one in twenty
// a grant towards a file-provider domain, one in ten holds revocable bookmarks. Then the best and
// median of several runs of
//  - the baseline: the same records grouped by app path, and each app's display name looked up once;
//  - the build: what the page runs off the GUI thread for a new record map (the tree from the
//    records and domains, the bookmark store's clients and their apps, the sort by name).

#include "BenchSupport.h"

#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/FilesAndFoldersTree.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Support/FSUtil.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

using namespace KonsaServiceID;

namespace {

const QString kDomain = QStringLiteral("com.bench.drive");

KonsaRecord record(const QString& path, KonsaAccess access)
{
    KonsaRecord r;
    r.identifier = path;
    r.identifierType = KonsaIdentifierType::path;
    r.access = access;
    return r;
}

// The record map the provider would publish, and the bookmarks the store holds.
FilesAndFoldersTree::RecordMap recordsFor(const QHash<QString, QString>& apps, QVariantMap* bookmarks)
{
    QStringList identifiers = apps.keys();
    identifiers.sort();
    FilesAndFoldersTree::RecordMap map;
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        const QString& path = apps.value(identifiers.at(i));
        for (const QString& service : {kKonsaServiceSystemPolicyDesktopFolder, kKonsaServiceSystemPolicyDocumentsFolder,
                                       kKonsaServiceSystemPolicyDownloadsFolder})
            map[service].append(record(path, i % 3 == 0 ? KonsaAccess::none : KonsaAccess::full));
        if (i % 10 == 0)
            map[kKonsaServiceSystemPolicyAllFiles].append(record(path, KonsaAccess::full));
        if (i % 20 == 0) {
            KonsaRecord towards = record(path, KonsaAccess::full);
            towards.indirectObjectIdentityFileProviderIdentifier = kDomain;
            map[kKonsaServiceFileProviderDomain].append(towards);
        }
        if (i % 10 == 5)
            bookmarks->insert(identifiers.at(i), QStringList{QStringLiteral("/Homes/bench/%1.txt").arg(i)});
    }
    return map;
}

// What the baseline touches: every record, grouped by app path, and one display name per app.
qsizetype baseline(const FilesAndFoldersTree::RecordMap& map)
{
    QHash<QString, QList<const KonsaRecord*>> byPath;
    for (const QList<KonsaRecord>& records : map) {
        for (const KonsaRecord& r : records)
            byPath[r.identifier].append(&r);
    }
    qsizetype named = 0;
    for (auto it = byPath.cbegin(); it != byPath.cend(); ++it)
        named += FSUtil::displayName(it.key()).isEmpty() ? 0 : 1;
    return named;
}

QList<FilesAndFoldersTree::App> build(const FilesAndFoldersTree::RecordMap& map, const FilesAndFoldersTree::DomainNames& domains)
{
    QList<FilesAndFoldersTree::App> tree = FilesAndFoldersTree::build(map, domains, &FSUtil::displayName);
    FilesAndFoldersTree::loadRevocableBookmarks(tree, FilesAndFoldersTree::readBookmarkClients(&FSUtil::displayName));
    FilesAndFoldersTree::sortAndFilter(tree);
    return tree;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    const int runs = Bench::runs("FILES_BENCH_RUNS");
    const FilesAndFoldersTree::DomainNames domains{{kDomain, QStringLiteral("Bench Drive")}};

    std::printf("%8s %8s %13s %13s %12s %12s %11s %11s\n", "apps", "rows", "baseline best", "baseline med",
                "build best", "build med", "ratio best", "ratio med");
    for (const int size : Bench::sizes(app.arguments())) {
        QTemporaryDir dir;
        const Simulated::Machine machine =
            Bench::largeMachine(dir, "FILES_BENCH_MACHINES", QStringLiteral("files-%1").arg(size), size);
        Simulated::SimulatedPlatform platform(machine.root());
        platform.install();
        QVariantMap bookmarks;
        const FilesAndFoldersTree::RecordMap map = recordsFor(platform.workspace().installedApplications(), &bookmarks);
        if (!Platform::PropertyList::writeFile(machine.bookmarksFile(), bookmarks))
            qFatal("cannot write the bookmarks");

        QList<double> baselineMs, buildMs;
        qsizetype rows = 0;
        for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches
            QElapsedTimer t;
            t.start();
            if (baseline(map) != size)
                qFatal("the baseline named fewer apps than %d", size);
            const double base = Bench::millisecondsSince(t);
            t.restart();
            rows = build(map, domains).size();
            const double built = Bench::millisecondsSince(t);
            if (run == 0)
                continue;
            baselineMs << base;
            buildMs << built;
        }
        const Bench::Stats base = Bench::stats(baselineMs), built = Bench::stats(buildMs);
        std::printf("%8d %8lld %13.2f %13.2f %12.2f %12.2f %10.2fx %10.2fx\n", size, qint64(rows), base.best, base.median,
                    built.best, built.median, built.best / base.best, built.median / base.median);
        std::fflush(stdout);
    }
    return 0;
}
