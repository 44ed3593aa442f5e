#pragma once

#include "Privacy/PrivacyService.h"

// The location-access report.
class LocationAccessReportService : public PrivacyService {
    Q_OBJECT

public:
    explicit LocationAccessReportService(QObject* parent = nullptr);
};
