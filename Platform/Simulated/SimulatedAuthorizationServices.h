#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/AuthorizationServices.h"
#include "Platform/DirectoryService.h"

namespace Simulated {

class SimulatedAuthorizationDatabase;

// Rights are granted to administrators of the directory whose password verifies.
class SENTIVA_SIMULATED_EXPORT SimulatedAuthorizationServices final : public Platform::AuthorizationServices {
public:
    explicit SimulatedAuthorizationServices(std::shared_ptr<Platform::DirectoryService> directory)
        : m_directory(std::move(directory))
    {
    }

    std::shared_ptr<Platform::Authorization> createAuthorization() override;
    std::optional<Platform::Error> copyRights(Platform::Authorization& authorization, const QStringList& rights,
                                              const QByteArray& userName, const QByteArray& password,
                                              int flags) override;
    std::optional<QVariantMap> rightDefinition(const QString& right) const override;

    // The database whose right definitions it answers; none defined until it has one.
    void setDatabase(std::shared_ptr<SimulatedAuthorizationDatabase> database) { m_database = std::move(database); }

private:
    std::shared_ptr<SimulatedAuthorizationDatabase> m_database;
    std::shared_ptr<Platform::DirectoryService> m_directory;
};

} // namespace Simulated
