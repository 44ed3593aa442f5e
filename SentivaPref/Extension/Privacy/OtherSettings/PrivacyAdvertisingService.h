#pragma once

#include "Privacy/PrivacyService.h"

// Personalized advertising.
class PrivacyAdvertisingService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyAdvertisingService(QObject* parent = nullptr);
};
