#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StoreFile.h"
#include "Platform/DeviceFacts.h"

namespace Simulated {

// Device facts in device.plist.
class SENTIVA_SIMULATED_EXPORT SimulatedDeviceFacts final : public Platform::DeviceFacts {
public:
    explicit SimulatedDeviceFacts(const Machine& machine);
    QVariant fact(const QString& name) const override;
    // False, with the reason, for a bad name or a store that cannot be read or written.
    bool setFact(const QString& name, const QVariant& value, QString* error = nullptr);

private:
    StoreFile m_store;
};

} // namespace Simulated
