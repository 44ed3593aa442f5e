#include "SimulatedConfigurationProfiles.h"

#include <QRegularExpression>

#include <algorithm>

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
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_file.read();
    }
    std::optional<QStringList> identifiers = contents.texts(kAccessibilityKey);
    if (identifiers && !std::all_of(identifiers->cbegin(), identifiers->cend(), isValidBundleIdentifier)) {
        qCWarning(lcMachineState).noquote()
            << QStringLiteral("%1: %2 holds a malformed bundle identifier").arg(contents.path, kAccessibilityKey);
        return std::nullopt;
    }
    return identifiers;
}

bool SimulatedConfigurationProfiles::setManagedAccessibilityBundleIdentifiers(
    const std::optional<QStringList>& identifiers, QString* error)
{
    if (identifiers && !std::all_of(identifiers->cbegin(), identifiers->cend(), isValidBundleIdentifier)) {
        if (error)
            *error = QStringLiteral("not a bundle identifier (letters, digits, '-' and '.')");
        return false;
    }
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        if (identifiers)
            values.insert(kAccessibilityKey, QVariant(*identifiers));
        else
            values.remove(kAccessibilityKey);
        return true;
    }),
                     error);
}

} // namespace Simulated
