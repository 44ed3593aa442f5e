#pragma once

#include "Privacy/Framework/PrivacyService.h"

// Analytics and improvement sharing.
class PrivacyAnalyticsService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyAnalyticsService(QObject* parent = nullptr);
};
