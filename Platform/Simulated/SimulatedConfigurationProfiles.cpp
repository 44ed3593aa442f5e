#include "SimulatedConfigurationProfiles.h"

#include "Platform/NotificationCenter.h"

#include <QRegularExpression>

#include <algorithm>

namespace Simulated {

const QString SimulatedConfigurationProfiles::kInstalledTypesKey = QStringLiteral("InstalledTypes");
const QString SimulatedConfigurationProfiles::kAccessibilityKey = QStringLiteral("AccessibilityManagedBundleIdentifiers");

SimulatedConfigurationProfiles::SimulatedConfigurationProfiles(const Machine& machine,
                                                               std::shared_ptr<Platform::NotificationCenter> distributedCenter)
    : m_file(machine.path(QStringLiteral("profiles.plist"))), m_distributedCenter(std::move(distributedCenter))
{
}

QStringList SimulatedConfigurationProfiles::installedTypes() const
{
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_file.read();
    }
    QStringList types;
    for (const QVariant& type : contents.list(kInstalledTypesKey).value_or(QVariantList()))
        if (type.typeId() == QMetaType::QString)
            types.append(type.toString());
    return types;
}

bool SimulatedConfigurationProfiles::areSystemPolicyRuleProfilesInstalled() const
{
    return installedTypes().contains(kSystemPolicyRuleType);
}

bool SimulatedConfigurationProfiles::install(const QString& type, QString* error)
{
    return change(type, true, error);
}

bool SimulatedConfigurationProfiles::remove(const QString& type, QString* error)
{
    return change(type, false, error);
}

bool SimulatedConfigurationProfiles::change(const QString& type, bool installed, QString* error)
{
    bool written = false;
    {
        QMutexLocker lock(&m_mutex);
        written = succeeded(m_file.update([&type, installed](QVariantMap& values) {
            QVariantList types = values.value(kInstalledTypesKey).toList();
            types.removeAll(type);
            if (installed)
                types.append(type);
            values.insert(kInstalledTypesKey, types);
            return true;
        }),
                            error);
    }
    if (written)
        m_distributedCenter->post(kChangedNotification, {{kProfileTypesKey, QStringList{type}}});
    return written;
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
