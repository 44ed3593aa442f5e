#pragma once

#include "Privacy/Framework/KonsaService.h"

// The camera consent service. Its page warns while legacy camera plug-ins, which cannot show
// the camera privacy indicator, may be used (the system override as read when the service was
// made), and ends with the "Privacy Indicators" section.
class KonsaServiceCamera : public KonsaService {
    Q_OBJECT

public:
    explicit KonsaServiceCamera(QObject* parent = nullptr);

    ServiceContentView warningView() const override;
    ServiceContentView trailingView() const override;

private:
    QCoro::Task<> readPluginOverride();
};
