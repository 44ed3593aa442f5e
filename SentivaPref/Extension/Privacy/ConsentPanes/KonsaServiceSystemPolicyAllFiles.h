#pragma once

#include "Privacy/Framework/KonsaServiceWithHierarchy.h"

// Files and folders: the folders, volumes, file providers and full disk access of each app.
class KonsaServiceSystemPolicyAllFiles : public KonsaServiceWithHierarchy {
    Q_OBJECT

public:
    explicit KonsaServiceSystemPolicyAllFiles(QObject* parent = nullptr);
};
