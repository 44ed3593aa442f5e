#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StoreFile.h"
#include "Platform/UniformTypes.h"

#include <QMap>

namespace Simulated {

// The uniform types of device model codes, in uniform-types.plist: { model code: type identifier }.
class SENTIVA_SIMULATED_EXPORT SimulatedUniformTypes final : public Platform::UniformTypes {
public:
    explicit SimulatedUniformTypes(const Machine& machine);

    std::optional<QString> typeForDeviceModelCode(const QString& modelCode) const override;

    // The whole table, or none with the reason when the file cannot be read.
    std::optional<QMap<QString, QString>> deviceModelTypes(QString* error = nullptr) const;
    // Gives the model code that type, or takes its type away (none). False, with the reason, for a
    // malformed code or type or a table that cannot be read or written.
    bool setDeviceModelType(const QString& modelCode, const std::optional<QString>& type, QString* error = nullptr);

private:
    StoreFile m_store;
};

} // namespace Simulated
