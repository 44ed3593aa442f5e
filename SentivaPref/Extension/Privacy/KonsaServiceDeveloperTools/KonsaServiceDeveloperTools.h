#pragma once

#include "Privacy/Framework/KonsaService.h"

// The developer-tools consent service.
class KonsaServiceDeveloperTools : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceDeveloperTools(QObject* parent = nullptr);
};
