// Start-up of zemvar: from process start to the first frame of the main list, on the demo
// machine and on a large one (2,000 apps, 40,000 consent records), each beside an empty Qt Quick
// window started the same way in the same run. Prints the medians and the ratios.
//
//   bench_Startup [RUNS]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

bool run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Tops the consent database up to `target` records: one record per app and service.
std::optional<long long> fillRecords(const QString& database, long long target)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.toUtf8().constData(), &db) != SQLITE_OK)
        return std::nullopt;
    auto count = [db] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM access", -1, &statement, nullptr);
        long long n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return n;
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* subjects = nullptr;
    sqlite3_prepare_v2(db, "SELECT DISTINCT subject, subject_type FROM access", -1, &subjects, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO access (service, subject, subject_type, auth_value, version, last_modified) "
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

// Wall time from starting the process to its "first-frame" line, in milliseconds.
std::optional<double> firstFrame(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEMVAR_FIRST_FRAME_EXIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    while (process.waitForReadyRead(60000) || process.state() == QProcess::Running) {
        const QByteArray line = process.readLine();
        if (line.startsWith("first-frame")) {
            const double ms = timer.nsecsElapsed() / 1e6;
            process.waitForFinished(10000);
            return ms;
        }
        if (process.state() != QProcess::Running && !process.canReadLine())
            break;
    }
    process.kill();
    process.waitForFinished();
    return std::nullopt;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString dovractl = QStringLiteral(DOVRACTL_PATH);
    const QString zemvar = QStringLiteral(ZEMVAR_PATH);
    const QString empty = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_EmptyWindow");

    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo"));
    const QString large = dir.filePath(QStringLiteral("large"));
    if (!run(dovractl, {QStringLiteral("--machine"), demo, QStringLiteral("seed")})
        || !run(dovractl, {QStringLiteral("--machine"), large, QStringLiteral("seed"), QStringLiteral("--large"), QStringLiteral("2000")})) {
        std::fprintf(stderr, "bench_Startup: cannot seed the machines\n");
        return 1;
    }
    const std::optional<long long> records = fillRecords(large + QStringLiteral("/konsa.db"), 40000);
    if (!records) {
        std::fprintf(stderr, "bench_Startup: cannot open the large machine's consent database\n");
        return 1;
    }
    std::printf("large machine: 2000 apps, %lld consent records\n", *records);

    struct Case {
        const char* name;
        QString machine;
    };
    for (const Case& c : {Case{"demo", demo}, Case{"large", large}}) {
        QList<double> pane;
        QList<double> baseline;
        for (int i = 0; i < runs; ++i) {
            const std::optional<double> b = firstFrame(empty, {});
            const std::optional<double> p = firstFrame(zemvar, {QStringLiteral("--machine"), c.machine});
            if (!b || !p) {
                std::fprintf(stderr, "bench_Startup: a run did not draw a frame\n");
                return 1;
            }
            baseline.append(*b);
            pane.append(*p);
        }
        const double mp = median(pane);
        const double mb = median(baseline);
        std::printf("%-6s zemvar median %7.1f ms   empty window median %7.1f ms   ratio %.2f   (%d runs)\n", c.name, mp, mb,
                    mp / mb, runs);
    }
    return 0;
}
