#pragma once

#include "Privacy/Framework/KonsaService.h"

// The accessibility consent service.
class KonsaServiceAccessibility : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceAccessibility(QObject* parent = nullptr);
};
