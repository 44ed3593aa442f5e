#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/DeviceRegistry.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The credential-manager service's side of a Kredo command: a header of eight bytes (the magic
// "DRCS", the command, 0, a per-request byte, the format version 2) followed by the command's
// payload, little-endian. The whole frame is the input of one structured call, so its length is
// the only length there is: every field's size is checked against it before the field is read.
namespace Simulated::KredoFrames {

constexpr std::uint32_t kMagic = 0x53435244;
constexpr std::uint8_t kFormatVersion = 2;
constexpr std::size_t kHeaderSize = 8;

constexpr std::uint8_t kServerVersionCommand = 22;
constexpr std::uint8_t kKernelControlCommand = 26;
constexpr std::uint8_t kServerVersionQuery = 0x02;  // the one payload byte of command 22

constexpr std::uint32_t kReadCode = 18;
constexpr std::uint32_t kWriteCode = 19;
constexpr std::uint32_t kProfileSelector = 5;
constexpr std::uint32_t kStatusSelector = 7;

// What the service holds.
struct ServiceState {
    std::uint8_t version = 0;
    std::uint32_t status = 0;
    std::uint32_t profile = 0;
};

struct Answer {
    Platform::DeviceRegistry::Status status = Platform::DeviceRegistry::success;
    QByteArray reply;
    std::optional<std::uint32_t> storedProfile;  // the profile a write asks to store
};

// The service's answer to one frame. A frame that is not exactly a header and the payload its
// command takes is refused (badArgument), an unknown command or code is unsupported, an unknown
// selector is refused.
SENTIVA_SIMULATED_EXPORT Answer answer(std::span<const std::byte> frame, const ServiceState& state);

} // namespace Simulated::KredoFrames
