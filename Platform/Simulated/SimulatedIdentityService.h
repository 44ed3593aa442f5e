#pragma once

#include "Platform/IdentityService.h"

#include <memory>

namespace Simulated {

class SimulatedDirectoryService;

// The identity service's default authority over the machine's directory.
class SimulatedIdentityService final : public Platform::IdentityService {
public:
    explicit SimulatedIdentityService(std::shared_ptr<SimulatedDirectoryService> directory)
        : m_directory(std::move(directory))
    {
    }
    bool authenticate(const QString& uuid, QByteArrayView password) const override;

private:
    std::shared_ptr<SimulatedDirectoryService> m_directory;
};

} // namespace Simulated
