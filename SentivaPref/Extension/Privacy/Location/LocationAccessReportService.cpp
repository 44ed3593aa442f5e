/*
 * Presents the location-access report as a privacy service: it joins the model that talks to the
 * recorder with a button that saves the recorded activity as JSON. Pressing the button runs a
 * coroutine that asks the model for the bytes and passes them on unchanged.
 */
#include "LocationAccessReportService.h"

#include "Export/JSONDataExportButton.h"
#include "PaneEngine.h"

#include <QPointer>

namespace {
//% "Location Access Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("LOCATION_ACCESS_REPORT");
} // namespace

const QString LocationAccessReportService::kExportFilename = QStringLiteral("Location_Access_Report_DovraOS.json");

LocationAccessReportService::LocationAccessReportService(QObject* parent, FileExporterPresenter* presenter)
    : PrivacyService(QStringLiteral("LOCATION_ACCESS_REPORT"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.location")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Location_Access_Report")}, std::nullopt, parent)
    , m_viewModel(new LocationAccessReportModel(this))
{
    // The button keeps its callback for later presses, so it holds a guarded pointer that turns
    // null when the model is destroyed.
    QPointer<LocationAccessReportModel> model(m_viewModel);
    //% "Export Report…"
    m_exportButton = new JSONDataExportButton(
        qtTrId("ORVANE_INTELLIGENCE_REPORT_EXPORT_BUTTON"), kExportFilename,
        [model]() -> QCoro::Task<JSONDataExportButton::ActionResult> {
            if (!model)
                co_return JSONDataExportButton::ActionResult{};
            // The captured pointer is not touched after the wait below. Data stays empty when the
            // recorder gave nothing to save.
            QCoro::Task<std::optional<QByteArray>> exporting = model->exportReport();
            std::optional<QByteArray> data = co_await std::move(exporting);
            co_return JSONDataExportButton::ActionResult{std::move(data), std::nullopt};
        },
        {}, presenter, this);
}

ServiceContentView LocationAccessReportService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/Location/LocationAccessReportServiceView.qml")), this};
}
