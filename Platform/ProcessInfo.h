#pragma once

#include <optional>

namespace Platform {

// What the platform says about this process.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // The user the process runs as; none when the platform cannot say.
    virtual std::optional<unsigned> realUserID() const = 0;
};

} // namespace Platform
