// Every process ends soon after it is asked to, on a machine with more busy processes than cores.
// Each round runs, side by side, copies of the tests that once stalled at their end
// (tst_MainSettingsList, tst_BlocklistView, tst_MainListOnManyApps) and, until they are done,
// zemvar started and quit again and again at different moments:
//   loading       SIGTERM at a random moment of the first seconds, mostly while the pane loads
//   loaded        SIGTERM as soon as the pane has written its item tree (it has loaded)
//   sheet         the same with the advanced sheet revealed and open
//   many-apps     SIGTERM at a random moment on a page of a machine with 300 apps
//   quit-after    --quit-after-load: zemvar quits itself once loaded
// A process is asked to end when it is signalled, when zemvar has written its tree (quit-after),
// or when a test has printed its "Totals". One that has not ended BENCH_QUIT_GRACE seconds
// (default 10) later, or two minutes more once it is in the sanitizer's leak check at exit, has
// stalled: its threads' stacks go to bench_QuitUnderLoad-stall-N.txt (with gdb), it is killed, and
// the run exits with 1. A process that ends with an error fails the run too. The times printed
// are those from being asked until the process left its program (its leak check began) and until
// it ended.
//
//   bench_QuitUnderLoad [ROUNDS]   (default 4; BENCH_QUIT_BUSY=N busy processes, default cores + 4)
// Needs the tests' build (the three tests beside this executable).

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QStringList kTests{QStringLiteral("tst_MainSettingsList"), QStringLiteral("tst_BlocklistView"),
                         QStringLiteral("tst_MainListOnManyApps")};
// Copies of each test per round.
constexpr int kTestCopies = 2;
// zemvar processes at a time while the tests run.
constexpr int kZemvarSlots = 2;
// More time for a process in the sanitizer's leak check at exit (it scans the whole heap).
constexpr qint64 kLeakCheckMs = 120000;

QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    return env;
}

// One process under watch: asked to end at some moment, then given the grace period.
struct Watched {
    QString kind;
    std::unique_ptr<QProcess> process;
    QByteArray tail;  // its last output, for the report of a failure
    QElapsedTimer sinceStart;
    std::optional<qint64> signalAtMs;  // when to send SIGTERM, since the start
    QString treeFile;                  // signalled (or asked) once this exists
    bool signalOnTree = false;
    bool askedByTree = false;  // --quit-after-load: asked once the tree is written
    bool askedByTotals = false;
    std::optional<QElapsedTimer> asked;
    std::optional<qint64> leakCheckAtMs;  // since asked: when the sanitizer's leak check began
    bool ended = false;
};

// The process of `pid` has left its program and is in the address sanitizer's leak check at
// exit: a child of its own traces it.
bool inLeakCheck(qint64 pid)
{
    const auto statusField = [](qint64 of, const QByteArray& field) -> qint64 {
        QFile status(QStringLiteral("/proc/%1/status").arg(of));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed().toLongLong();
        }
        return 0;
    };
    const qint64 tracer = statusField(pid, "TracerPid");
    return tracer != 0 && statusField(tracer, "PPid") == pid;
}

class Run : public QObject {
public:
    Run(int rounds, int grace) : m_rounds(rounds), m_graceMs(qint64(grace) * 1000) {}

    int exec()
    {
        const QString bin = QCoreApplication::applicationDirPath();
        for (const QString& test : kTests) {
            if (!QFile::exists(bin + QLatin1Char('/') + test)) {
                std::fprintf(stderr, "bench_QuitUnderLoad: %s is not built beside it (configure with the tests)\n",
                             qPrintable(test));
                return 1;
            }
        }
        if (!seed())
            return 1;
        startBusy();
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [this] { poll(); });
        tick.start(50);
        startRound();
        const int status = QCoreApplication::exec();
        stopBusy();
        report();
        return status;
    }

private:
    bool seed()
    {
        using Simulated::DemoMachine::Content;
        for (const auto& [name, options] :
             {std::pair{QStringLiteral("demo"), Simulated::DemoMachine::SeedOptions{Content::Demo, 0}},
              std::pair{QStringLiteral("apps-300"), Simulated::DemoMachine::SeedOptions{Content::Large, 300}}}) {
            QString error;
            if (!Simulated::DemoMachine::seed(Simulated::Machine(m_scratch.filePath(name)), options, &error)) {
                std::fprintf(stderr, "bench_QuitUnderLoad: seed %s: %s\n", qPrintable(name), qPrintable(error));
                return false;
            }
        }
        return true;
    }

    void startBusy()
    {
        const int busy = qEnvironmentVariableIntValue("BENCH_QUIT_BUSY") > 0
                             ? qEnvironmentVariableIntValue("BENCH_QUIT_BUSY")
                             : QThread::idealThreadCount() + 4;
        for (int i = 0; i < busy; ++i) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            m_busy.push_back(std::move(loop));
        }
        std::printf("%d busy processes on %d cores; grace %lld s\n", busy, QThread::idealThreadCount(),
                    m_graceMs / 1000);
        std::fflush(stdout);
    }

    void stopBusy()
    {
        for (const auto& loop : m_busy) {
            loop->kill();
            loop->waitForFinished();
        }
        m_busy.clear();
    }

    void startRound()
    {
        ++m_round;
        std::printf("round %d of %d\n", m_round, m_rounds);
        std::fflush(stdout);
        const QString bin = QCoreApplication::applicationDirPath();
        for (const QString& test : kTests) {
            for (int copy = 0; copy < kTestCopies; ++copy) {
                Watched& watched = start(test, bin + QLatin1Char('/') + test, {});
                watched.askedByTotals = true;
            }
        }
        for (int slot = 0; slot < kZemvarSlots; ++slot)
            startZemvar();
    }

    bool testsRunning() const
    {
        return std::any_of(m_watched.cbegin(), m_watched.cend(), [](const std::unique_ptr<Watched>& watched) {
            return !watched->ended && watched->askedByTotals;
        });
    }

    void startZemvar()
    {
        static const QStringList kinds{QStringLiteral("loading"), QStringLiteral("loaded"), QStringLiteral("sheet"),
                                       QStringLiteral("many-apps"), QStringLiteral("quit-after")};
        const QString kind = kinds.at(m_zemvarStarts++ % kinds.size());
        const QString tree = m_scratch.filePath(QStringLiteral("tree-%1.json").arg(m_zemvarStarts));
        QStringList args{QStringLiteral("--machine"), m_scratch.filePath(QStringLiteral("demo")),
                         QStringLiteral("--load-timeout"), QStringLiteral("600")};
        QRandomGenerator* random = QRandomGenerator::global();
        const QString name = QStringLiteral("zemvar ") + kind;
        Watched* watched = nullptr;
        if (kind == QLatin1String("loading")) {
            watched = &start(name, QStringLiteral(ZEMVAR_PATH), args);
            watched->signalAtMs = random->bounded(200, 4000);
        } else if (kind == QLatin1String("many-apps")) {
            args[1] = m_scratch.filePath(QStringLiteral("apps-300"));
            watched = &start(name, QStringLiteral(ZEMVAR_PATH),
                             args + QStringList{QStringLiteral("--reveal"), QStringLiteral("Privacy_Camera")});
            watched->signalAtMs = random->bounded(200, 8000);
        } else if (kind == QLatin1String("quit-after")) {
            watched = &start(name, QStringLiteral(ZEMVAR_PATH),
                             args + QStringList{QStringLiteral("--dump-tree"), tree, QStringLiteral("--quit-after-load")});
            watched->askedByTree = true;
        } else {
            QStringList extra{QStringLiteral("--dump-tree"), tree};
            if (kind == QLatin1String("sheet"))
                extra += {QStringLiteral("--reveal"), QStringLiteral("Advanced")};
            watched = &start(name, QStringLiteral(ZEMVAR_PATH), args + extra);
            watched->signalOnTree = true;
        }
        watched->treeFile = tree;
    }

    Watched& start(const QString& kind, const QString& program, const QStringList& args)
    {
        auto watched = std::make_unique<Watched>();
        watched->kind = kind;
        watched->process = std::make_unique<QProcess>();
        watched->process->setProcessEnvironment(headless());
        watched->process->setProcessChannelMode(QProcess::MergedChannels);
        watched->process->start(program, args);
        watched->sinceStart.start();
        m_watched.push_back(std::move(watched));
        return *m_watched.back();
    }

    void ask(Watched& watched, bool signal)
    {
        if (watched.asked)
            return;
        if (signal)
            watched.process->terminate();  // SIGTERM
        watched.asked.emplace();
        watched.asked->start();
    }

    void poll()
    {
        for (const std::unique_ptr<Watched>& owned : m_watched) {
            Watched& watched = *owned;
            if (watched.ended)
                continue;
            // Read before looking at the state: a process may have said its last and ended since.
            const bool running = watched.process->state() != QProcess::NotRunning;
            watched.tail += watched.process->readAll();
            if (watched.tail.size() > 16384)
                watched.tail = watched.tail.right(16384);
            if (running && watched.signalAtMs && watched.sinceStart.elapsed() >= *watched.signalAtMs)
                ask(watched, true);
            if ((watched.signalOnTree || watched.askedByTree) && QFile::exists(watched.treeFile))
                ask(watched, running && watched.signalOnTree);
            if (watched.askedByTotals && watched.tail.contains("\nTotals: "))
                ask(watched, false);
            if (running && watched.asked && !watched.leakCheckAtMs && inLeakCheck(watched.process->processId()))
                watched.leakCheckAtMs = watched.asked->elapsed();
            if (!running) {
                ended(watched);
            } else if (watched.asked && watched.asked->elapsed() > m_graceMs + (watched.leakCheckAtMs ? kLeakCheckMs : 0)) {
                stalled(watched);
            } else if (!watched.asked && watched.sinceStart.elapsed() > 900000) {
                fail(watched, QStringLiteral("still running after 15 minutes, never asked to end"));
                watched.process->kill();
                watched.process->waitForFinished();
                watched.ended = true;
            }
        }
        m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(),
                                       [](const std::unique_ptr<Watched>& watched) { return watched->ended; }),
                        m_watched.end());
        if (testsRunning()) {
            const auto zemvars = std::count_if(m_watched.cbegin(), m_watched.cend(),
                                               [](const auto& watched) { return !watched->askedByTotals; });
            for (auto i = zemvars; i < kZemvarSlots; ++i)
                startZemvar();
        } else if (m_watched.empty()) {
            if (m_round < m_rounds)
                startRound();
            else
                QCoreApplication::exit(m_failures.isEmpty() ? 0 : 1);
        }
    }

    void ended(Watched& watched)
    {
        watched.ended = true;
        const bool bySignal = watched.process->exitStatus() == QProcess::CrashExit;
        if (watched.asked) {
            const double total = double(watched.asked->nsecsElapsed()) / 1e6;
            m_endTimes[watched.kind].append(total);
            m_exitTimes[watched.kind].append(watched.leakCheckAtMs ? double(*watched.leakCheckAtMs) : total);
        }
        ++m_counts[watched.kind];
        // A signal before zemvar took over its quit (still starting) ends it by the signal itself.
        if (bySignal && watched.asked && watched.signalAtMs) {
            ++m_endedBySignal;
            return;
        }
        if (bySignal || watched.process->exitCode() != 0)
            fail(watched, QStringLiteral("ended with %1 %2")
                              .arg(bySignal ? QStringLiteral("a crash") : QStringLiteral("status"))
                              .arg(bySignal ? QString() : QString::number(watched.process->exitCode())));
        else if (!watched.asked)
            fail(watched, QStringLiteral("ended before it was asked to"));
    }

    void stalled(Watched& watched)
    {
        const QString stacks = QStringLiteral("bench_QuitUnderLoad-stall-%1.txt").arg(m_failures.size() + 1);
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        if (!gdb.isEmpty()) {
            QProcess dump;
            dump.setStandardOutputFile(stacks);
            dump.setProcessChannelMode(QProcess::MergedChannels);
            dump.start(gdb, {QStringLiteral("-p"), QString::number(watched.process->processId()), QStringLiteral("-batch"),
                             QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40")});
            dump.waitForFinished(180000);
        }
        fail(watched, QStringLiteral("did not end %1 s after it was asked to%2")
                          .arg(m_graceMs / 1000)
                          .arg(gdb.isEmpty() ? QString() : QStringLiteral(" (stacks in %1)").arg(stacks)));
        watched.process->kill();
        watched.process->waitForFinished();
        watched.ended = true;
        // The others waited meanwhile: their grace starts again.
        for (const std::unique_ptr<Watched>& other : m_watched) {
            if (other->asked)
                other->asked->start();
        }
    }

    void fail(Watched& watched, const QString& what)
    {
        const QString line = QStringLiteral("%1 (round %2, %3 %4): %5")
                                 .arg(watched.kind)
                                 .arg(m_round)
                                 .arg(watched.process->program().section(QLatin1Char('/'), -1))
                                 .arg(watched.process->arguments().join(QLatin1Char(' ')))
                                 .arg(what);
        m_failures.append(line);
        std::fprintf(stderr, "FAIL %s\n--- its last output:\n%s\n---\n", qPrintable(line),
                     watched.tail.right(3000).constData());
    }

    void report() const
    {
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            QList<double> times = m_endTimes.value(it.key());
            if (times.isEmpty()) {
                std::printf("%-22s %3d processes\n", qPrintable(it.key()), it.value());
                continue;
            }
            QList<double> exits = m_exitTimes.value(it.key());
            std::sort(times.begin(), times.end());
            std::sort(exits.begin(), exits.end());
            std::printf("%-22s %3d processes; after being asked, left the program: median %5.0f ms, slowest %5.0f ms;"
                        " ended (leak check included): median %5.0f ms, slowest %5.0f ms\n",
                        qPrintable(it.key()), it.value(), exits.at(exits.size() / 2), exits.last(),
                        times.at(times.size() / 2), times.last());
        }
        std::printf("zemvar ended by the signal itself (asked while starting): %d\n", m_endedBySignal);
        std::printf("%s: %lld stalled or failed\n", m_failures.isEmpty() ? "PASS" : "FAIL",
                    static_cast<long long>(m_failures.size()));
        for (const QString& failure : m_failures)
            std::printf("  %s\n", qPrintable(failure));
        std::fflush(stdout);
    }

    const int m_rounds;
    const qint64 m_graceMs;
    int m_round = 0;
    int m_zemvarStarts = 0;
    int m_endedBySignal = 0;
    QTemporaryDir m_scratch;
    std::vector<std::unique_ptr<QProcess>> m_busy;
    std::vector<std::unique_ptr<Watched>> m_watched;
    QMap<QString, QList<double>> m_endTimes;
    QMap<QString, QList<double>> m_exitTimes;  // until the leak check began, or the end
    QMap<QString, int> m_counts;
    QStringList m_failures;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    const int grace = qEnvironmentVariableIntValue("BENCH_QUIT_GRACE") > 0 ? qEnvironmentVariableIntValue("BENCH_QUIT_GRACE")
                                                                           : 10;
    Run run(rounds, grace);
    return run.exec();
}
