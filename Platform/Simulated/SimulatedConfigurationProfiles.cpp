#include "SimulatedConfigurationProfiles.h"

#include <QRegularExpression>

namespace Simulated {

const QString SimulatedConfigurationProfiles::kAccessibilityKey = QStringLiteral("AccessibilityManagedBundleIdentifiers");

SimulatedConfigurationProfiles::SimulatedConfigurationProfiles(const Machine& machine)
    : m_file(machine.path(QStringLiteral("profiles.plist")))
{
}

bool SimulatedConfigurationProfiles::isValidBundleIdentifier(const QString& identifier)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    return identifier.size() <= 255 && pattern.match(identifier).hasMatch();
}

std::optional<QStringList> SimulatedConfigurationProfiles::managedAccessibilityBundleIdentifiers() const
{
    return identifierList(kAccessibilityKey);
}

bool SimulatedConfigurationProfiles::setManagedAccessibilityBundleIdentifiers(
    const std::optional<QStringList>& identifiers, QString* error)
{
    return setIdentifierList(kAccessibilityKey, identifiers, error);
}

std::optional<QStringList> SimulatedConfigurationProfiles::identifierList(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant stored = m_file.read().values.value(key);
    if (!stored.isValid())
        return std::nullopt;
    QStringList identifiers;
    const QVariantList entries = stored.toList();
    for (const QVariant& entry : entries) {
        if (entry.typeId() != QMetaType::QString || !isValidBundleIdentifier(entry.toString())) {
            identifiers.clear();
            break;
        }
        identifiers.append(entry.toString());
    }
    if (stored.typeId() != QMetaType::QVariantList || identifiers.size() != entries.size()) {
        m_file.reportDamagedEntry(key);
        return std::nullopt;
    }
    return identifiers;
}

bool SimulatedConfigurationProfiles::setIdentifierList(const QString& key, const std::optional<QStringList>& identifiers,
                                                       QString* error)
{
    for (const QString& identifier : identifiers.value_or(QStringList())) {
        if (!isValidBundleIdentifier(identifier)) {
            if (error)
                *error = QStringLiteral("not a bundle identifier (letters, digits, '-' and '.')");
            return false;
        }
    }
    QMutexLocker lock(&m_mutex);
    return m_file.update(
        [&](QVariantMap& values) {
            if (identifiers)
                values.insert(key, QVariant(*identifiers));
            else
                values.remove(key);
        },
        error);
}

} // namespace Simulated
