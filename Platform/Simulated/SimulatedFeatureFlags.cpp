#include "SimulatedFeatureFlags.h"

#include "Platform/PropertyList.h"

namespace Simulated {

bool SimulatedFeatureFlags::isEnabled(const QString& domain, const QString& feature) const
{
    const QVariantMap flags = Platform::PropertyList::readFile(m_machine.featureFlagsFile()).toMap();
    return flags.value(domain).toMap().value(feature).toBool();
}

bool SimulatedFeatureFlags::setEnabled(const QString& domain, const QString& feature, bool enabled)
{
    QVariantMap flags = Platform::PropertyList::readFile(m_machine.featureFlagsFile()).toMap();
    QVariantMap features = flags.value(domain).toMap();
    features.insert(feature, enabled);
    flags.insert(domain, features);
    return Platform::PropertyList::writeFile(m_machine.featureFlagsFile(), flags);
}

} // namespace Simulated
