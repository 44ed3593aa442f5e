/*
 * Keeps on/off switches in a two-level dictionary, domain first and feature second, and hands the
 * store a check for that shape.
 */
#include "SimulatedFeatureFlags.h"
#include "StoredValue.h"

#include "Platform/SafeText.h"

namespace Simulated {

SimulatedFeatureFlags::SimulatedFeatureFlags(const Machine& machine)
    : m_store(machine.featureFlagsFile(), StoreFile::Root::Dictionary,
              [](const QVariant& flags) { return StoreFile::isDictionaryOfDictionaries(flags, u"the domain"_qs); })
{
}

bool SimulatedFeatureFlags::isEnabled(const QString& domain, const QString& feature) const
{
    // A missing domain gives an empty map and a missing feature an invalid value, so neither needs
    // a test of its own.
    return StoredValue::boolean(m_store.readOrEmpty().toMap().value(domain).toMap().value(feature), false, m_store.path(),
                                domain + QLatin1Char('.') + feature);
}

bool SimulatedFeatureFlags::setEnabled(const QString& domain, const QString& feature, bool enabled, QString* error)
{
    using Platform::SafeText::isValidIdentifier;
    // Both names are checked before the store is touched.
    if (!isValidIdentifier(domain, u"feature domain", error) || !isValidIdentifier(feature, u"feature", error))
        return false;
    return m_store.update(
        [&](QVariant& value, QString*) {
            // The maps are copies, so the features must go back into the domain and the domains
            // into value, or the edit is lost.
            QVariantMap flags = value.toMap();
            QVariantMap features = flags.value(domain).toMap();
            features.insert(feature, enabled);
            flags.insert(domain, features);
            value = flags;
            return true;
        },
        error);
}

} // namespace Simulated
