#pragma once

#include "Privacy/Framework/KonsaService.h"

// The screen recording consent service. Only the recording service makes it, and shows its
// page as a section of its own page.
class KonsaServiceScreenCapture : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceScreenCapture(QObject* parent = nullptr);
};
