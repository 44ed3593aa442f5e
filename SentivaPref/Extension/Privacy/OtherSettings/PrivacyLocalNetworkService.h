#pragma once

#include "Privacy/Framework/PrivacyService.h"

// Local-network access of apps.
class PrivacyLocalNetworkService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyLocalNetworkService(QObject* parent = nullptr);
};
