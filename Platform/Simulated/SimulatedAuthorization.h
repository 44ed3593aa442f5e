#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/AuthorizationServices.h"

#include <QMutex>

namespace Simulated {

// An authorization of the simulated platform: the granted rights and the user who granted them.
class SENTIVA_SIMULATED_EXPORT SimulatedAuthorization final : public Platform::Authorization {
public:
    SimulatedAuthorization() = default;
    SimulatedAuthorization(QString userName, QStringList rights);

    QStringList grantedRights() const override;
    QString userName() const override;
    // Adds the rights not yet granted (granted by that user).
    void grant(const QString& userName, const QStringList& rights);

private:
    mutable QMutex m_mutex;
    QString m_userName;
    QStringList m_rights;
};

} // namespace Simulated
