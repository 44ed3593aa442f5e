#pragma once

#include "Privacy/Framework/KonsaService.h"

// The microphone consent service.
class KonsaServiceMicrophone : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceMicrophone(QObject* parent = nullptr);
};
