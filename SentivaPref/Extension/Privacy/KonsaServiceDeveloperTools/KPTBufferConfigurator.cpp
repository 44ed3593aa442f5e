#include "KPTBufferConfigurator.h"

#include "Platform/DeviceRegistry.h"
#include "Platform/Platform.h"

#include <array>

bool KPTBufferConfigurator::configureBufferWithEnabled(bool enabled, std::uint32_t connect)
{
    const std::array<std::uint64_t, 1> inputs{enabled ? ~std::uint64_t(0) : std::uint64_t(0)};
    return Platform::deviceRegistry().callScalar(connect, kBufferSelector, inputs) == Platform::DeviceRegistry::success;
}
