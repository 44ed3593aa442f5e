#pragma once

#include "Privacy/Framework/PrivacyService.h"

// Blocked contacts.
class BlocklistService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)

public:
    explicit BlocklistService(QObject* parent = nullptr);

    // Whether blocked contacts are offered, fixed when the service is made.
    bool isAvailable() const { return m_isAvailable; }

private:
    bool m_isAvailable;
};
