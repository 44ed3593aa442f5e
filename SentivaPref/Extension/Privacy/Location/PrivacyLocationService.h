#pragma once

#include "Privacy/Framework/PrivacyService.h"

class PrivacyLocationSystemService;

// Location services: location access of apps and system services.
class PrivacyLocationService : public PrivacyService {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/Location/PrivacyLocationSystemService.h")
    // The System Services sheet's model; made here, never replaced.
    Q_PROPERTY(PrivacyLocationSystemService* systemService READ systemService CONSTANT)

public:
    explicit PrivacyLocationService(QObject* parent = nullptr);

    PrivacyLocationSystemService* systemService() const { return m_systemService; }

private:
    PrivacyLocationSystemService* m_systemService;
};
