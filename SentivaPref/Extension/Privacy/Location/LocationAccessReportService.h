#pragma once

#include "LocationAccessReportModel.h"
#include "Privacy/Framework/PrivacyService.h"

class FileExporterPresenter;
class JSONDataExportButton;

// The location-access report: how long the recorder keeps location-access activity, and the
// export of what it kept, offered once the device owner has authenticated on the page.
class LocationAccessReportService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(LocationAccessReportModel* viewModel READ viewModel CONSTANT)
    Q_PROPERTY(JSONDataExportButton* exportButton READ exportButton CONSTANT)

public:
    // The name the export proposes.
    static const QString kExportFilename;  // "Location_Access_Report_DovraOS.json"

    // Without a presenter the export uses the page's save dialog.
    explicit LocationAccessReportService(QObject* parent = nullptr, FileExporterPresenter* presenter = nullptr);

    LocationAccessReportModel* viewModel() const { return m_viewModel; }
    JSONDataExportButton* exportButton() const { return m_exportButton; }

    ServiceContentView contentView() override;

private:
    LocationAccessReportModel* m_viewModel;
    JSONDataExportButton* m_exportButton;
};
