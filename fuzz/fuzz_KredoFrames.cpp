// Kredo frames from a peer: the credential-manager service's parser takes any bytes as a command,
// and the client library takes any reply (any bytes, any length the registry says it wrote) as
// an answer; neither reads past what it was given, crashes, hangs or leaks.
//
// The first byte chooses the side: even, the rest is a command for the service; odd, the next
// two bytes are the reply length the registry reports (little-endian) and the rest the reply.

#include "KredoLib/KredoLib.h"
#include "Platform/DeviceRegistry.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/KredoFrames.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A registry whose one service answers every structured call with the bytes it is given.
class ReplyingRegistry final : public Platform::DeviceRegistry {
public:
    std::span<const std::byte> reply;
    std::size_t reportedLength = 0;

    Service firstMatchingService(const QString&) override { return 1; }
    void release(Service) override {}
    Status open(Service, std::uint32_t, Connection* connection) override
    {
        *connection = 1;
        return success;
    }
    Status close(Connection) override { return success; }
    Status callStructured(Connection, std::uint32_t, std::span<const std::byte>, std::span<std::byte> output,
                          std::size_t* outputSize) override
    {
        const std::size_t copied = std::min(reply.size(), output.size());
        if (copied != 0)
            std::memcpy(output.data(), reply.data(), copied);
        *outputSize = reportedLength;
        return success;
    }
    Status callScalar(Connection, std::uint32_t, std::span<const std::uint64_t>) override { return success; }
    QVariant property(Service, const QString&) override { return {}; }
};

std::shared_ptr<ReplyingRegistry> installedRegistry()
{
    static const std::shared_ptr<ReplyingRegistry> registry = [] {
        auto made = std::make_shared<ReplyingRegistry>();
        Platform::Services services;
        services.deviceRegistry = made;
        Platform::install(services);
        return made;
    }();
    return registry;
}

// What the accessory-security model does with a reply: one 32-bit value, nothing else.
void readWord(const uint8_t* reply, size_t length, void* context)
{
    if (reply && length == sizeof(std::uint32_t))
        std::memcpy(context, reply, sizeof(std::uint32_t));
    else if (reply && length > kKredoReplyCapacity)
        __builtin_trap();  // the block must never be told of more than its buffer
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto bytes = std::as_bytes(std::span(data, size));
    if ((data[0] & 1) == 0) {
        const Simulated::KredoFrames::ServiceState state{3, 0x400, 1};
        const Simulated::KredoFrames::Answer answer = Simulated::KredoFrames::answer(bytes.subspan(1), state);
        if (answer.status == Platform::DeviceRegistry::success && answer.reply.size() > 4)
            __builtin_trap();  // no command of the service answers more than one word
        return 0;
    }
    if (size < 3)
        return 0;
    const std::shared_ptr<ReplyingRegistry> registry = installedRegistry();
    registry->reportedLength = std::size_t(data[1]) | std::size_t(data[2]) << 8;
    registry->reply = bytes.subspan(3);
    std::uint32_t value = 0;
    const std::uint32_t selector = 7;
    KredoKernelControl(18, &selector, sizeof selector, readWord, &value);
    return 0;
}
