#pragma once

#include "Privacy/Framework/KonsaService.h"

// The system audio recording consent service. Only the recording service makes it, and shows
// its page as a section of its own page, also while no app holds a grant.
class KonsaServiceAudioCapture : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceAudioCapture(QObject* parent = nullptr);
};
