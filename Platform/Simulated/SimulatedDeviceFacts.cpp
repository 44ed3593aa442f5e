#include "SimulatedDeviceFacts.h"

#include "Platform/SafeText.h"

namespace Simulated {

SimulatedDeviceFacts::SimulatedDeviceFacts(const Machine& machine)
    // A fact is whatever was last set: a new value may be of another kind.
    : m_store(machine.deviceFile(), StoreFile::Root::Dictionary, {}, StoreFile::Kinds::Free)
{
}

QVariant SimulatedDeviceFacts::fact(const QString& name) const
{
    return m_store.readOrEmpty().toMap().value(name);
}

bool SimulatedDeviceFacts::setFact(const QString& name, const QVariant& value, QString* error)
{
    if (!Platform::SafeText::isValidIdentifier(name, u"device fact", error))
        return false;
    return m_store.update(
        [&](QVariant& stored, QString*) {
            QVariantMap facts = stored.toMap();
            facts.insert(name, value);
            stored = facts;
            return true;
        },
        error);
}

} // namespace Simulated
