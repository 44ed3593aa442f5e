#include "SimulatedIntegrityProtection.h"

namespace Simulated {

const QString SimulatedIntegrityProtection::kEnabledKey = QStringLiteral("Enabled");

int SimulatedIntegrityProtection::checkConfiguration(quint32 flags) const
{
    // The platform answers "not permitted" for what the configuration does not allow.
    constexpr int notPermitted = 1;
    if (flags == 0)
        return 0;
    return m_file.read().boolean(kEnabledKey).value_or(true) ? notPermitted : 0;
}

bool SimulatedIntegrityProtection::setEnabled(bool enabled, QString* error)
{
    return succeeded(m_file.update([enabled](QVariantMap& values) {
        values.insert(kEnabledKey, enabled);
        return true;
    }), error);
}

} // namespace Simulated
