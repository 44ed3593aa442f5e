// Start-up of zemvar beside two floors started the same way in the same run: a bare Qt Quick
// window (bench_EmptyWindow) and a Qt Quick Controls window drawing a 25-row list
// (bench_ListBaseline). zemvar's start counts until the first frame that shows the main list's
// service rows; its "counts shown" until the pane says it has loaded and a frame of that was
// drawn. Cases: the demo machine, 2,000 apps with 40,000 consent records, 20,000 apps with the
// large seed's four records each. Prints the medians, zemvar's resident memory once loaded, and
// one line per ratio:
//   ratio start-demo/list-baseline, start-2k/list-baseline, start-20k/start-demo, counts-20k/start-demo,
//   counts-20k/counts-demo, rss-20k/rss-demo
//
//   bench_Startup [RUNS]        (default 11; BENCH_STARTUP_MACHINES=DIR keeps the machines there)

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

const char* const kServices[] = {
    "kKonsaServiceAccessibility", "kKonsaServiceAudioCapture", "kKonsaServiceCalendar", "kKonsaServiceCamera",
    "kKonsaServiceDeveloperTool", "kKonsaServiceMediaLibrary", "kKonsaServiceMicrophone", "kKonsaServicePasteboard",
    "kKonsaServicePhotos", "kKonsaServicePostEvent", "kKonsaServiceScreenCapture", "kKonsaServiceSystemPolicyAllFiles",
    "kKonsaServiceSystemPolicyDesktopFolder", "kKonsaServiceSystemPolicyDocumentsFolder",
    "kKonsaServiceSystemPolicyDownloadsFolder", "kKonsaServiceSystemPolicyNetworkVolumes",
    "kKonsaServiceSystemPolicyRemovableVolumes", "kKonsaServiceFileProviderDomain", "kKonsaServiceSarvine",
    "kKonsaServicePhotosAdd"};

// Tops the consent database up to `target` records: one record per app and service.
std::optional<long long> fillRecords(const QString& database, long long target)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.toUtf8().constData(), &db) != SQLITE_OK)
        return std::nullopt;
    auto count = [db] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM consents", -1, &statement, nullptr);
        long long n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return n;
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* subjects = nullptr;
    sqlite3_prepare_v2(db, "SELECT DISTINCT subject, subject_type FROM consents", -1, &subjects, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO consents (service, subject, subject_type, grant_value, version, changed_at) "
                       "VALUES (?, ?, ?, ?, 1, 0)",
                       -1, &insert, nullptr);
    long long added = 0;
    const long long start = count();
    while (start + added < target && sqlite3_step(subjects) == SQLITE_ROW) {
        for (const char* service : kServices) {
            if (start + added >= target)
                break;
            sqlite3_bind_text(insert, 1, service, -1, SQLITE_STATIC);
            sqlite3_bind_value(insert, 2, sqlite3_column_value(subjects, 0));
            sqlite3_bind_int(insert, 3, sqlite3_column_int(subjects, 1));
            sqlite3_bind_int(insert, 4, (added % 3) ? 2 : 0);
            if (sqlite3_step(insert) == SQLITE_DONE)
                added += sqlite3_changes(db);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(subjects);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const long long total = count();
    sqlite3_close(db);
    return total;
}

// The lines of a process named in `marks` ("first-frame", "loaded") and the wall times from
// starting it to each, in milliseconds.
struct MarkedLines {
    QList<double> times;
    QList<QByteArray> lines;
};

// The marked lines; none when the process ended or stalled before the last of them.
std::optional<MarkedLines> timeLines(const QString& program, const QStringList& args, const QList<QByteArray>& marks,
                                     const char* exitVariable)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(exitVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    MarkedLines marked;
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    while (marked.times.size() < marks.size()) {
        if (!process.canReadLine() && !process.waitForReadyRead(60000))
            break;
        while (process.canReadLine() && marked.times.size() < marks.size()) {
            const QByteArray line = process.readLine();
            if (line.startsWith(marks.at(marked.times.size()))) {
                marked.times.append(double(timer.nsecsElapsed()) / 1e6);
                marked.lines.append(line.trimmed());
            }
        }
    }
    if (marked.times.size() == marks.size()) {
        process.waitForFinished(10000);
        return marked;
    }
    process.kill();
    process.waitForFinished();
    return std::nullopt;
}

// The resident memory that zemvar's "loaded MS rss-kb KB" line gives, in megabytes; none when
// the line has none.
std::optional<double> residentMegabytes(const QByteArray& loadedLine)
{
    const QList<QByteArray> fields = loadedLine.split(' ');
    const qsizetype at = fields.indexOf("rss-kb");
    bool ok = false;
    const double kilobytes = at >= 0 ? fields.value(at + 1).toDouble(&ok) : 0;
    if (!ok || kilobytes <= 0)
        return std::nullopt;
    return kilobytes / 1024.0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Simulated::Machine seededMachine(const QTemporaryDir& scratch, const QString& name, Simulated::DemoMachine::SeedOptions options)
{
    const QString kept = qEnvironmentVariable("BENCH_STARTUP_MACHINES");
    const Simulated::Machine machine((kept.isEmpty() ? scratch.path() : kept) + QLatin1Char('/') + name);
    if (machine.exists())
        return machine;
    QElapsedTimer seeding;
    seeding.start();
    QString error;
    if (!Simulated::DemoMachine::seed(machine, options, &error))
        qFatal("seed %s: %s", qPrintable(name), qPrintable(error));
    std::fprintf(stderr, "seeded %s in %.1f s\n", qPrintable(name), double(seeding.elapsed()) / 1000.0);
    return machine;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QString zemvar = QStringLiteral(ZEMVAR_PATH);
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_EmptyWindow");
    const QString list = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_ListBaseline");

    using Simulated::DemoMachine::Content;
    QTemporaryDir scratch;
    const Simulated::Machine demo = seededMachine(scratch, QStringLiteral("demo"), {Content::Demo, 0});
    const Simulated::Machine apps2k = seededMachine(scratch, QStringLiteral("apps-2000"), {Content::Large, 2000});
    const Simulated::Machine apps20k = seededMachine(scratch, QStringLiteral("apps-20000"), {Content::Large, 20000});
    const std::optional<long long> records = fillRecords(apps2k.konsaDatabase(), 40000);
    if (!records) {
        std::fprintf(stderr, "bench_Startup: cannot open the 2,000-app machine's consent database\n");
        return 1;
    }
    std::printf("machines: demo; 2000 apps with %lld consent records; 20000 apps with the large seed's records\n", *records);

    struct Case {
        QString name;
        QString machine;
    };
    const QList<Case> cases{{QStringLiteral("demo"), demo.root()},
                            {QStringLiteral("2k"), apps2k.root()},
                            {QStringLiteral("20k"), apps20k.root()}};
    QMap<QString, QList<double>> samples;  // milliseconds
    QMap<QString, QList<double>> memory;   // megabytes
    // One run of each first, untimed, so that every process finds its files in the page cache.
    for (int round = -1; round < runs; ++round) {
        const auto floor = [&](const QString& name, const QString& program) {
            const auto times = timeLines(program, {}, {"first-frame"}, "ZEMVAR_FIRST_FRAME_EXIT");
            if (!times)
                qFatal("bench_Startup: %s drew no frame", qPrintable(name));
            if (round >= 0)
                samples[name].append(times->times.at(0));
        };
        floor(QStringLiteral("bare-window"), bare);
        floor(QStringLiteral("list-baseline"), list);
        for (const Case& c : cases) {
            const auto times = timeLines(zemvar, {QStringLiteral("--machine"), c.machine}, {"first-frame", "loaded"},
                                         "ZEMVAR_LOADED_EXIT");
            if (!times)
                qFatal("bench_Startup: zemvar on the %s machine did not load", qPrintable(c.name));
            const std::optional<double> resident = residentMegabytes(times->lines.at(1));
            if (!resident)
                qFatal("bench_Startup: zemvar on the %s machine gave no resident memory", qPrintable(c.name));
            if (round >= 0) {
                samples[QStringLiteral("start-") + c.name].append(times->times.at(0));
                samples[QStringLiteral("counts-") + c.name].append(times->times.at(1));
                memory[QStringLiteral("rss-") + c.name].append(*resident);
            }
        }
    }

    QMap<QString, double> medians;
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        medians.insert(it.key(), median(it.value()));
        std::printf("median %-14s %8.1f ms   (%d runs)\n", qPrintable(it.key()), medians.value(it.key()), runs);
    }
    for (auto it = memory.cbegin(); it != memory.cend(); ++it) {
        medians.insert(it.key(), median(it.value()));
        std::printf("median %-14s %8.1f MB   (%d runs)\n", qPrintable(it.key()), medians.value(it.key()), runs);
    }
    const auto ratio = [&](const char* over, const char* under) {
        std::printf("ratio %s/%s %.2f\n", over, under, medians.value(QString::fromLatin1(over)) / medians.value(QString::fromLatin1(under)));
    };
    ratio("list-baseline", "bare-window");
    ratio("start-demo", "list-baseline");
    ratio("start-2k", "list-baseline");
    ratio("start-20k", "start-demo");
    ratio("counts-20k", "start-demo");
    ratio("counts-20k", "counts-demo");
    ratio("rss-20k", "rss-demo");
    std::fflush(stdout);
    return 0;
}
