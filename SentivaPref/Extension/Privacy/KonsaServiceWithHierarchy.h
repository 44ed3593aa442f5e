#pragma once

#include "KonsaService.h"

// A consent service whose page is a tree of apps and their consents.
class KonsaServiceWithHierarchy : public KonsaService {
    Q_OBJECT

public:
    using KonsaService::KonsaService;
};
