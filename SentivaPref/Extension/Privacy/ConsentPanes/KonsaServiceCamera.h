#pragma once

#include "Privacy/Framework/KonsaService.h"

// The camera consent service.
class KonsaServiceCamera : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceCamera(QObject* parent = nullptr);
};
