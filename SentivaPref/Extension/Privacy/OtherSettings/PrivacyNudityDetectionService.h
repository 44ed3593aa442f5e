#pragma once

#include "Privacy/PrivacyService.h"

// The sensitive-content warning.
class PrivacyNudityDetectionService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyNudityDetectionService(QObject* parent = nullptr);
};
