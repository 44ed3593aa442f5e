#pragma once

#include "Privacy/ConsentPanes/KonsaAuthService.h"

// The photo-library service.
class PrivacyPhotosService : public KonsaAuthService {
    Q_OBJECT

public:
    explicit PrivacyPhotosService(QObject* parent = nullptr);
};
