#pragma once

#include "Machine.h"
#include "StateFile.h"
#include "Platform/HardenedModeManager.h"

#include <QMutex>

#include <optional>

namespace Simulated {

// The hardened mode in hardenedmode.plist: { "Enabled": bool }; off without the file. The mode is
// that of the machine's start: read once, at the first question, so that a running pane sees a
// change made from outside at its next start.
class SimulatedHardenedModeManager final : public Platform::HardenedModeManager {
public:
    explicit SimulatedHardenedModeManager(const Machine& machine);

    bool enabled() const override;

    // Turns the mode on or off (for this process at once).
    bool setEnabled(bool enabled, QString* error);

    static const QString kEnabledKey;

private:
    StateFile m_file;
    mutable QMutex m_mutex;
    mutable std::optional<bool> m_enabled;
};

} // namespace Simulated
