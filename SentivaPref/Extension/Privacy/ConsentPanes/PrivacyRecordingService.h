#pragma once

#include "Privacy/Framework/PrivacyService.h"

// Screen and system audio recording, one page for both consents.
class PrivacyRecordingService : public PrivacyService {
    Q_OBJECT

public:
    explicit PrivacyRecordingService(QObject* parent = nullptr);
};
