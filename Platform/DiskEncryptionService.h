#pragma once

#include "PlatformError.h"

#include <QString>

#include <memory>

namespace Platform {

// A handle of the disk-encryption service for one volume.
class DiskEncryptionHandle {
public:
    struct Status {
        bool enabled = false;  // the volume's full-disk encryption is on
        bool operator==(const Status&) const = default;
    };

    virtual ~DiskEncryptionHandle() = default;

    // The volume's encryption status. Asks the service: call it off the GUI thread.
    virtual Status status() const = 0;
};

// The full-disk-encryption service.
//
// Errors of open() (domain "DiskEncryption"):
//   -1 no volume is mounted at that path
//   -2 the service cannot be reached
class DiskEncryptionService {
public:
    static constexpr auto errorDomain = "DiskEncryption";
    enum ErrorCode { noSuchVolume = -1, serviceUnavailable = -2 };
    // Where the data volume is mounted.
    static inline const QString kDataVolumePath = QStringLiteral("/System/Volumes/Data");

    virtual ~DiskEncryptionService() = default;

    // A handle for the volume mounted at the path, or null with the error. Asks the service:
    // call it off the GUI thread.
    virtual std::shared_ptr<DiskEncryptionHandle> open(const QString& volumePath, Error* error) = 0;
};

} // namespace Platform
