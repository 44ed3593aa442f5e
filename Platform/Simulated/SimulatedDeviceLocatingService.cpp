#include "SimulatedDeviceLocatingService.h"

#include "StateFile.h"

namespace Simulated {

namespace {
const QString kEnabledKey = QStringLiteral("Enabled");
} // namespace

bool SimulatedDeviceLocatingService::isEnabled() const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariantMap> state = StateFile(m_machine.deviceLocatingFile()).read();
    return state && state->value(kEnabledKey).typeId() == QMetaType::Bool && state->value(kEnabledKey).toBool();
}

bool SimulatedDeviceLocatingService::setEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    const StateFile file(m_machine.deviceLocatingFile());
    std::optional<QVariantMap> state = file.read();
    if (!state)
        return false;
    state->insert(kEnabledKey, enabled);
    return file.write(*state);
}

} // namespace Simulated
