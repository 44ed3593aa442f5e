#pragma once

#include "Machine.h"
#include "StateFile.h"
#include "Platform/DiskEncryptionService.h"

#include <atomic>

namespace Simulated {

// The machine's one volume, the data volume, in volume.plist: { "EncryptionEnabled": bool }.
// A machine without the file has a data volume that is not encrypted. Every status is read from
// the file, so a change made from outside shows at the next status.
class SimulatedDiskEncryptionService final : public Platform::DiskEncryptionService {
public:
    explicit SimulatedDiskEncryptionService(const Machine& machine);

    std::shared_ptr<Platform::DiskEncryptionHandle> open(const QString& volumePath, Platform::Error* error) override;

    // What the platform's encryption daemon records once a conversion has ended.
    bool setEnabled(bool enabled, QString* error);

    // Test control: the next open fails as if the service could not be reached.
    void failNextOpen() { m_failNextOpen = true; }

    static const QString kEncryptionEnabledKey;

private:
    StateFile m_file;
    std::atomic<bool> m_failNextOpen = false;
};

} // namespace Simulated
