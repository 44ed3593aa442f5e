#include "SimulatedDiskEncryptionService.h"

namespace Simulated {

const QString SimulatedDiskEncryptionService::kEncryptionEnabledKey = QStringLiteral("EncryptionEnabled");

namespace {

class Handle final : public Platform::DiskEncryptionHandle {
public:
    explicit Handle(StateFile file) : m_file(std::move(file)) {}

    // An unreadable state reads as not encrypted (and is logged).
    Status status() const override
    {
        return Status{m_file.read().boolean(SimulatedDiskEncryptionService::kEncryptionEnabledKey).value_or(false)};
    }

private:
    StateFile m_file;
};

} // namespace

SimulatedDiskEncryptionService::SimulatedDiskEncryptionService(const Machine& machine)
    : m_file(machine.path(QStringLiteral("volume.plist")))
{
}

std::shared_ptr<Platform::DiskEncryptionHandle> SimulatedDiskEncryptionService::open(const QString& volumePath,
                                                                                    Platform::Error* error)
{
    const auto fail = [error](int code, const QString& message) {
        if (error)
            *error = {QString::fromLatin1(errorDomain), code, message};
        return nullptr;
    };
    if (m_failNextOpen.exchange(false))
        return fail(serviceUnavailable, QStringLiteral("the disk-encryption service cannot be reached"));
    if (volumePath != kDataVolumePath)
        return fail(noSuchVolume, QStringLiteral("no volume is mounted at %1").arg(volumePath));
    return std::make_shared<Handle>(m_file);
}

bool SimulatedDiskEncryptionService::setEnabled(bool enabled, QString* error)
{
    return succeeded(m_file.update([enabled](QVariantMap& values) {
        values.insert(kEncryptionEnabledKey, enabled);
        return true;
    }), error);
}

} // namespace Simulated
