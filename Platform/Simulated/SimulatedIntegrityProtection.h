#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/IntegrityProtection.h"

namespace Simulated {

// Vernok in integrity.plist: { "Enabled": bool }; on without the file (or when it cannot be
// read). While it is on the configuration allows none of the flags; turned off, it allows every
// one. Read at every question.
class SENTIVA_SIMULATED_EXPORT SimulatedIntegrityProtection final : public Platform::IntegrityProtection {
public:
    explicit SimulatedIntegrityProtection(const Machine& machine)
        : m_file(machine.path(QStringLiteral("integrity.plist")))
    {
    }

    int checkConfiguration(quint32 flags) const override;

    bool setEnabled(bool enabled, QString* error);

    static const QString kEnabledKey;

private:
    StateFile m_file;
};

} // namespace Simulated
