#pragma once

#include "Privacy/KonsaServiceWithHierarchy.h"

// Automation: which apps may control which other apps.
class KonsaServiceAutomation : public KonsaServiceWithHierarchy {
    Q_OBJECT

public:
    explicit KonsaServiceAutomation(QObject* parent = nullptr);
};
