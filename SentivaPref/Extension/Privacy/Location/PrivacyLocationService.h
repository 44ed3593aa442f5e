#pragma once

#include "Privacy/Framework/PrivacyService.h"

// Location services: location access of apps and system services.
class PrivacyLocationService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyLocationService(QObject* parent = nullptr);
};
