/*
 * Decodes one request frame and works out the reply from a state it only reads. The header is
 * taken first, then the command picks how the same reader goes on through the payload, so the
 * order of the reads is the layout of the frame. A write changes nothing here: the new profile
 * travels back in the answer for the caller to store.
 */
#include "KredoFrames.h"

#include <QtEndian>

namespace Simulated::KredoFrames {

namespace {

using Platform::DeviceRegistry;

// Reads from the frame front to back; every read says first whether the bytes are there.
class Reader {
public:
    // Holds a view and no copy, so the frame's bytes must outlive the reader.
    explicit Reader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size(); }
    std::optional<std::uint8_t> byte()
    {
        if (m_bytes.empty())
            return std::nullopt;
        const auto value = std::uint8_t(m_bytes.front());
        m_bytes = m_bytes.subspan(1);
        return value;
    }
    std::optional<std::uint32_t> word()
    {
        // With fewer than four bytes left nothing is consumed, and the remaining count stays as it
        // was.
        if (m_bytes.size() < sizeof(std::uint32_t))
            return std::nullopt;
        const std::uint32_t value = qFromLittleEndian<quint32>(m_bytes.data());
        m_bytes = m_bytes.subspan(sizeof(std::uint32_t));
        return value;
    }

private:
    std::span<const std::byte> m_bytes;
};

Answer refused(DeviceRegistry::Status status)
{
    return Answer{status, {}, std::nullopt};
}

QByteArray wordReply(std::uint32_t value)
{
    QByteArray reply(sizeof(std::uint32_t), Qt::Uninitialized);
    qToLittleEndian<quint32>(value, reply.data());
    return reply;
}

Answer kernelControl(Reader& payload, const ServiceState& state)
{
    // The reader arrives just past the header. Counting that header, a read request is 8 + 4 + 4 =
    // 16 bytes and a write request 20; one byte more or less is refused.
    const std::optional<std::uint32_t> code = payload.word();
    if (!code)
        return refused(DeviceRegistry::badArgument);
    if (*code == kReadCode) {
        const std::optional<std::uint32_t> selector = payload.word();
        if (!selector || payload.remaining() != 0)
            return refused(DeviceRegistry::badArgument);
        if (*selector == kStatusSelector)
            return Answer{DeviceRegistry::success, wordReply(state.status), std::nullopt};
        if (*selector == kProfileSelector)
            return Answer{DeviceRegistry::success, wordReply(state.profile), std::nullopt};
        return refused(DeviceRegistry::badArgument);
    }
    if (*code == kWriteCode) {
        const std::optional<std::uint32_t> selector = payload.word();
        const std::optional<std::uint32_t> value = payload.word();
        if (!selector || !value || payload.remaining() != 0)
            return refused(DeviceRegistry::badArgument);
        // The status can be read but not written; the profile is the only selector a write
        // accepts.
        if (*selector != kProfileSelector)
            return refused(DeviceRegistry::badArgument);
        return Answer{DeviceRegistry::success, {}, *value};
    }
    return refused(DeviceRegistry::unsupported);
}

} // namespace

Answer answer(std::span<const std::byte> frame, const ServiceState& state)
{
    Reader reader(frame);
    const std::optional<std::uint32_t> magic = reader.word();
    const std::optional<std::uint8_t> command = reader.byte();
    const std::optional<std::uint8_t> reserved = reader.byte();
    const std::optional<std::uint8_t> perRequest = reader.byte();
    const std::optional<std::uint8_t> version = reader.byte();
    // The fields are tested together after all reads, since a short frame simply leaves some of
    // them empty. The per-request byte has to be present, but any value will do.
    if (!magic || !command || !reserved || !perRequest || !version || *magic != kMagic || *reserved != 0
        || *version != kFormatVersion)
        return refused(DeviceRegistry::badArgument);
    switch (*command) {
    case kServerVersionCommand: {
        const std::optional<std::uint8_t> query = reader.byte();
        // A whole version request is nine bytes: the header and this one query byte.
        if (!query || *query != kServerVersionQuery || reader.remaining() != 0)
            return refused(DeviceRegistry::badArgument);
        return Answer{DeviceRegistry::success, QByteArray(1, char(state.version)), std::nullopt};
    }
    case kKernelControlCommand:
        return kernelControl(reader, state);
    default:
        return refused(DeviceRegistry::unsupported);
    }
}

} // namespace Simulated::KredoFrames
