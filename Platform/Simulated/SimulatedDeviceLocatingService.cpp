/*
 * Keeps one on/off switch in a state file, which is read again for each question and updated for
 * each change, while the mutex keeps the two from overlapping within one object.
 */
#include "SimulatedDeviceLocatingService.h"
#include "StoredValue.h"

#include "StateFile.h"

namespace Simulated {

namespace {
const QString kEnabledKey = QStringLiteral("Enabled");
} // namespace

bool SimulatedDeviceLocatingService::isEnabled() const
{
    QMutexLocker lock(&m_mutex);
    const StateFile::Contents state = StateFile(m_machine.deviceLocatingFile()).read();
    return state.boolean(kEnabledKey).value_or(false);
}

bool SimulatedDeviceLocatingService::setEnabled(bool enabled, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return StateFile(m_machine.deviceLocatingFile()).updateOrWarn([enabled](QVariantMap& state) {
        // Other keys in the file are kept.
        state.insert(kEnabledKey, enabled);
        return true;
    }, error);
}

} // namespace Simulated
