#pragma once

#include "Privacy/PrivacyService.h"

// The intelligence report.
class OrvaneIntelligenceReportService : public PrivacyService {
    Q_OBJECT

public:
    explicit OrvaneIntelligenceReportService(QObject* parent = nullptr);
};
