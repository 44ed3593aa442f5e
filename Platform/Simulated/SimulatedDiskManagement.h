#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/DiskManagement.h"

#include <memory>

namespace Simulated {

class SimulatedDirectoryService;
class SimulatedDiskEncryptionService;

// Disk management over the machine's one volume (the data volume, mounted at "/" and at
// "/Dovra/Data"), sharing its state with the disk-encryption service. The crypto users
// are the users who hold a secure token. The total length of a conversion it started is kept in
// diskmanagement.plist ("ConversionTotalMilliseconds") for the progress query; "FailNext"
// ("encrypt" or "decrypt") makes the next start of that kind fail with conversionFailed.
class SENTIVA_SIMULATED_EXPORT SimulatedDiskManagement final : public Platform::DiskManagement {
public:
    SimulatedDiskManagement(const Machine& machine, std::shared_ptr<SimulatedDiskEncryptionService> encryption,
                            std::shared_ptr<SimulatedDirectoryService> directory);

    std::shared_ptr<Platform::DiskManagementManager> makeManager() override;

    // Test control: the next makeManager() fails as if no connection could be made.
    void failNextManager() { m_failNextManager = true; }
    // The next start of that kind fails (what `encryption fail-next` does).
    bool failNextStart(bool encrypting, QString* error);

    static inline const QString kDataDisk = QStringLiteral("vol0.1");

    // What the managers and volume objects share; they keep it alive.
    struct Volume {
        Machine machine;
        std::shared_ptr<SimulatedDiskEncryptionService> encryption;
        std::shared_ptr<SimulatedDirectoryService> directory;
        StateFile state;
    };

private:
    std::shared_ptr<const Volume> m_volume;
    bool m_failNextManager = false;
};

} // namespace Simulated
