#pragma once

#include "LocationAccessReportModel.h"
#include "Privacy/Framework/PrivacyService.h"

// The location-access report.
class LocationAccessReportService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(LocationAccessReportModel* viewModel READ viewModel CONSTANT)

public:
    explicit LocationAccessReportService(QObject* parent = nullptr);

    LocationAccessReportModel* viewModel() const { return m_viewModel; }

private:
    LocationAccessReportModel* m_viewModel;
};
