#pragma once

#include <cstdint>

// Switches the processor-trace buffer for the next start of the computer.
class KPTBufferConfigurator {
public:
    static constexpr std::uint32_t kBufferSelector = 8;

    // One scalar call on the trace service's connection: all bits set to reserve the buffer, 0 to
    // release it. Whether the call succeeded. Blocking: call it off the GUI thread.
    static bool configureBufferWithEnabled(bool enabled, std::uint32_t connect);
};
