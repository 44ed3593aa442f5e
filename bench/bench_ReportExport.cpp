// The intelligence report's export, from the simulated store through the export button to a file,
// beside writing the same bytes with QSaveFile.
//
//   bench_ReportExport [MEGABYTES]         (default 50)
//   REPORT_EXPORT_BENCH_RUNS=N             timed runs (default 7)
//
// The report is valid JSON of that size (with non-ASCII text). Each run of the road: the page is
// unlocked, the button pressed; the store exports, the button checks the bytes and proposes the
// file; the dialog answers at once with a path; the run ends when the file is written and the
// button is free again. The GUI thread's CPU time over the run is reported beside the wall time.
// The baseline writes the same bytes to a file with QSaveFile.

#include "BenchSupport.h"

#include "Authentication/DeviceOwnerAuthenticationWindow.h"
#include "Export/FileExporterPresenter.h"
#include "Export/JsonDocument.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportViewModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

// A save dialog that answers at once with the path.
class AnsweringPresenter : public FileExporterPresenter {
public:
    explicit AnsweringPresenter(QString path) : m_path(std::move(path)) {}
    void present(const QString&, Completion completion) override
    {
        completion({Outcome::Kind::chosen, QUrl::fromLocalFile(m_path), {}});
    }

private:
    QString m_path;
};

QByteArray makeReport(qsizetype bytes)
{
    QByteArray report = "{\"IntelligenceReport\":[\n";
    const QByteArray entry =
        "{\"Timestamp\":\"2026-12-11T09:12:40Z\",\"Feature\":\"Orvane Textcraft\",\"Request\":\"Résumé — ünïcødé\","
        "\"Processing\":\"OnDevice\"},\n";
    report.reserve(bytes + entry.size() + 8);
    while (report.size() + entry.size() < bytes)
        report += entry;
    report += "{}]}\n";
    return report;
}

bool writeWithSaveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));

    const QStringList arguments = app.arguments();
    const int megabytes = arguments.size() > 1 ? arguments.at(1).toInt() : 50;
    const int runs = Bench::runs("REPORT_EXPORT_BENCH_RUNS");

    QTemporaryDir scratch;
    Simulated::SimulatedPlatform platform(scratch.path() + QStringLiteral("/machine"));
    platform.install();
    const QByteArray report = makeReport(qsizetype(megabytes) * 1024 * 1024);
    QString error;
    if (!platform.intelligenceReport().setEligible(true, &error) || !platform.intelligenceReport().setDuration(604800, &error)
        || !platform.intelligenceReport().setReport(report, &error))
        qFatal("cannot set up the store: %s", qPrintable(error));

    const QString roadPath = scratch.path() + QStringLiteral("/Orvane_Intelligence_Report.json");
    const QString basePath = scratch.path() + QStringLiteral("/baseline.json");
    OrvaneIntelligenceReportService service;
    AnsweringPresenter presenter(roadPath);
    OrvaneIntelligenceReportViewModel page(&presenter);
    page.setModel(&service);

    QList<double> roadWall, roadGui, baseWall, storeWall, checkWall;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(roadPath);
        page.authentication()->markAuthenticated();
        JSONDataExportButton* button = page.exportButton();
        QEventLoop loop;
        QObject::connect(button, &ExportButton::busyChanged, &loop, [&] {
            if (!button->busy())
                loop.quit();
        });
        QElapsedTimer wall;
        const double guiStart = threadCpuMs();
        wall.start();
        button->press();
        if (button->busy())
            loop.exec();
        roadWall << Bench::millisecondsSince(wall);
        roadGui << threadCpuMs() - guiStart;
        if (QFileInfo(roadPath).size() != report.size())
            qFatal("the export did not write the report");

        QFile::remove(basePath);
        wall.restart();
        if (!writeWithSaveFile(basePath, report))
            qFatal("cannot write the baseline");
        baseWall << Bench::millisecondsSince(wall);

        // The road's parts: the store's export, and the UTF-8 check.
        wall.restart();
        QFuture<Platform::IntelligenceReportStore::ExportResult> exporting = platform.intelligenceReport().exportReport();
        exporting.waitForFinished();
        storeWall << Bench::millisecondsSince(wall);
        wall.restart();
        if (!JsonDocument::checked(exporting.result().data))
            qFatal("the report is not UTF-8");
        checkWall << Bench::millisecondsSince(wall);
    }

    const Stats road = Bench::stats(roadWall);
    const Stats gui = Bench::stats(roadGui);
    const Stats base = Bench::stats(baseWall);
    const Stats storePart = Bench::stats(storeWall);
    const Stats checkPart = Bench::stats(checkWall);
    std::printf("report %d MB, %d runs\n", megabytes, runs);
    std::printf("  QSaveFile write:      best %8.1f ms  median %8.1f ms\n", base.best, base.median);
    std::printf("  export road:          best %8.1f ms  median %8.1f ms\n", road.best, road.median);
    std::printf("  GUI thread CPU (road): best %7.1f ms  median %8.1f ms\n", gui.best, gui.median);
    std::printf("    of which the store's export: median %.1f ms, the UTF-8 check: median %.1f ms\n", storePart.median,
                checkPart.median);
    std::printf("  ratio (medians):      %.2f\n", road.median / base.median);
    return 0;
}
