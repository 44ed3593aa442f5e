#pragma once

#include "Platform/AuthorizationServices.h"
#include "Platform/DirectoryService.h"

namespace Simulated {

// Rights are granted to administrators of the directory whose password verifies.
class SimulatedAuthorizationServices final : public Platform::AuthorizationServices {
public:
    explicit SimulatedAuthorizationServices(std::shared_ptr<Platform::DirectoryService> directory)
        : m_directory(std::move(directory))
    {
    }

    std::shared_ptr<Platform::Authorization> createAuthorization() override;
    std::optional<Platform::Error> copyRights(Platform::Authorization& authorization, const QStringList& rights,
                                              const QByteArray& userName, const QByteArray& password,
                                              int flags) override;

private:
    std::shared_ptr<Platform::DirectoryService> m_directory;
};

} // namespace Simulated
