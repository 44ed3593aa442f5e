#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/RecoveryKeyStore.h"

#include <QMutex>

namespace Simulated {

// Recovery keys in recoverykeystore.plist, readable by its owner only and printed by no tool:
// { "Keys": [ { "VolumeID", "SerialNumber", "Name", "Key" } ] }.
class SENTIVA_SIMULATED_EXPORT SimulatedRecoveryKeyStore final : public Platform::RecoveryKeyStore {
public:
    explicit SimulatedRecoveryKeyStore(const Machine& machine)
        : m_file(machine.path(QStringLiteral("recoverykeystore.plist")))
    {
    }
    bool save(const QString& volumeID, const QString& serialNumber, const QString& displayName, const QString& key,
              QString* error) override;
    std::optional<QString> key(const QString& volumeID, const QString& serialNumber) const override;
    bool remove(const QString& volumeID, const QString& serialNumber, QString* error) override;

private:
    StateFile m_file;
    QMutex m_mutex;
};

} // namespace Simulated
