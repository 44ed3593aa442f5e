#pragma once

#include "Privacy/PrivacyService.h"

// The cloud-search report.
class CloudSearchReportService : public PrivacyService {
    Q_OBJECT

public:
    explicit CloudSearchReportService(QObject* parent = nullptr);
};
