#pragma once

#include <QtGlobal>

namespace Platform {

// The platform's system-file protection (Vernok) and what its configuration allows.
class IntegrityProtection {
public:
    // Flags of checkConfiguration.
    enum Flag : quint32 {
        allowUnrestrictedFileSystem = 0x2,  // unrestricted writes to the protected file system
    };

    virtual ~IntegrityProtection() = default;

    // 0 when the configuration allows everything the flag word names, else not 0. Cheap on any
    // thread.
    virtual int checkConfiguration(quint32 flags) const = 0;
};

} // namespace Platform
