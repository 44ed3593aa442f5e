#pragma once

#include "Privacy/Framework/PrivacyService.h"

// Personalized advertising.
class PrivacyAdvertisingService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyAdvertisingService(QObject* parent = nullptr);
};
