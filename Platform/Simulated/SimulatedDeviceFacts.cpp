#include "SimulatedDeviceFacts.h"

#include "Platform/PropertyList.h"

namespace Simulated {

QVariant SimulatedDeviceFacts::fact(const QString& name) const
{
    return Platform::PropertyList::readFile(m_machine.deviceFile()).toMap().value(name);
}

bool SimulatedDeviceFacts::setFact(const QString& name, const QVariant& value)
{
    QVariantMap facts = Platform::PropertyList::readFile(m_machine.deviceFile()).toMap();
    facts.insert(name, value);
    return Platform::PropertyList::writeFile(m_machine.deviceFile(), facts);
}

} // namespace Simulated
