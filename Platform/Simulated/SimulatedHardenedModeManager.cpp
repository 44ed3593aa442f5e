#include "SimulatedHardenedModeManager.h"

namespace Simulated {

const QString SimulatedHardenedModeManager::kEnabledKey = QStringLiteral("Enabled");

SimulatedHardenedModeManager::SimulatedHardenedModeManager(const Machine& machine)
    : m_file(machine.path(QStringLiteral("hardenedmode.plist")))
{
}

bool SimulatedHardenedModeManager::enabled() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_enabled)
        m_enabled = m_file.read().boolean(kEnabledKey).value_or(false);
    return *m_enabled;
}

bool SimulatedHardenedModeManager::setEnabled(bool enabled, QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (!succeeded(m_file.update([enabled](QVariantMap& values) {
        values.insert(kEnabledKey, enabled);
        return true;
    }), error))
        return false;
    m_enabled = enabled;
    return true;
}

} // namespace Simulated
