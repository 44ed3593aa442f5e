// The consent-record query with its filing, beside the bare SQLite SELECT of the same rows.
//
//   bench_KonsaQuery [APPS…]      (default 200 2000 20000; four consent records per app)
//   KONSA_BENCH_RUNS=N            timed runs per size (default 7)
//   KONSA_BENCH_MACHINES=DIR      keep the generated machines in DIR and reuse them
//
// For each size: a generated machine (seed --large), then the best and median of several runs of
//  - the bare SELECT: the same statement the consent database runs, stepping every row and column;
//  - the query: the provider's loadAuthorizationStates until every record is filed;
// and the GUI thread's own CPU time during the query (the filing; the read runs on a pool thread).
// The per-record log line is switched off: its cost is the log's, not the query's.

#include "BenchStats.h"
#include "BenchSupport.h"

#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace KonsaServiceID;

namespace {

class BenchProvider : public PrivacyServicesProvider {
public:
    BenchProvider() : PrivacyServicesProvider(RecordStoreOnly{})
    {
        m_serviceIDToKonsaDictionary = {{QStringLiteral("ACCESSIBILITY"), kKonsaServiceAccessibility},
                                        {QStringLiteral("CAMERA"), kKonsaServiceCamera},
                                        {QStringLiteral("MICROPHONE"), kKonsaServiceMicrophone}};
    }
    qsizetype filedCount() const
    {
        qsizetype n = 0;
        for (const auto& list : konsaIDToAppRecords())
            n += list.size();
        return n;
    }
};

// The bare SELECT of the rows the query reads, on a connection of its own that stays open, with
// the statement prepared once: only binding and stepping every row and column are timed.
class BareSelect {
public:
    explicit BareSelect(const QString& database)
    {
        if (sqlite3_open_v2(QFile::encodeName(database).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(database));
        const char* sql = "SELECT service, subject, subject_type, grant_value, managed, allow_standard_user, version, "
                          "indirect_object, indirect_object_type, attributed_path FROM consents "
                          "WHERE service IN (SELECT value FROM json_each(?1))";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            qFatal("cannot prepare: %s", sqlite3_errmsg(m_db));
    }
    ~BareSelect()
    {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    // Returns the row count.
    qint64 run(const QStringList& services)
    {
        const QByteArray json = QJsonDocument(QJsonArray::fromStringList(services)).toJson(QJsonDocument::Compact);
        sqlite3_bind_text(m_statement, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT);
        qint64 rows = 0, checksum = 0;
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            ++rows;
            for (int c : {0, 1, 7, 9})
                checksum += sqlite3_column_bytes(m_statement, c) + (sqlite3_column_text(m_statement, c) ? 1 : 0);
            for (int c : {2, 3, 4, 5, 6, 8})
                checksum += sqlite3_column_int(m_statement, c);
        }
        sqlite3_reset(m_statement);
        return checksum >= 0 ? rows : -1;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    const int kRuns = Bench::runs("KONSA_BENCH_RUNS");

    std::printf("%8s %8s %12s %12s %12s %12s %11s %11s %14s\n", "apps", "rows", "select best", "select med", "query best",
                "query med", "ratio best", "ratio med", "GUI thread ms");
    for (const int apps : Bench::sizes(app.arguments())) {
        QTemporaryDir dir;
        const Simulated::Machine machine =
            Bench::largeMachine(dir, "KONSA_BENCH_MACHINES", QStringLiteral("large-%1").arg(apps), apps);

        Simulated::SimulatedPlatform platform(machine.root());
        platform.install();
        BenchProvider provider;
        const QStringList services = provider.queriedServiceIDs();

        BareSelect bare(machine.konsaDatabase());
        QList<double> selectMs, queryMs, guiMs;
        qint64 rows = 0;
        for (int run = 0; run <= kRuns; ++run) {  // run 0 warms the caches
            QElapsedTimer t;
            t.start();
            rows = bare.run(services);
            const double select = Bench::millisecondsSince(t);

            const double cpuBefore = threadCpuMs();
            t.restart();
            QCoro::waitFor(provider.loadAuthorizationStates(services));
            const double query = Bench::millisecondsSince(t);
            const double gui = threadCpuMs() - cpuBefore;
            if (provider.filedCount() != rows)
                qFatal("filed %lld records of %lld", qint64(provider.filedCount()), rows);
            if (run > 0) {
                selectMs << select;
                queryMs << query;
                guiMs << gui;
            }
        }
        const Bench::Stats select = Bench::stats(selectMs), query = Bench::stats(queryMs), gui = Bench::stats(guiMs);
        std::printf("%8d %8lld %12.2f %12.2f %12.2f %12.2f %10.2fx %10.2fx %14.2f\n", apps, rows, select.best, select.median,
                    query.best, query.median, query.best / select.best, query.median / select.median, gui.median);
        std::fflush(stdout);
    }
    return 0;
}
