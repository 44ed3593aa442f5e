#pragma once

#include "Privacy/Framework/KonsaService.h"

// The microphone consent service; its page ends with the "Privacy Indicators" section.
class KonsaServiceMicrophone : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceMicrophone(QObject* parent = nullptr);

    ServiceContentView trailingView() const override;
};
