#include "SimulatedConfigurationProfiles.h"

#include "Platform/NotificationCenter.h"

namespace Simulated {

const QString SimulatedConfigurationProfiles::kInstalledTypesKey = QStringLiteral("InstalledTypes");

SimulatedConfigurationProfiles::SimulatedConfigurationProfiles(const Machine& machine,
                                                               std::shared_ptr<Platform::NotificationCenter> distributedCenter)
    : m_file(machine.path(QStringLiteral("profiles.plist"))), m_distributedCenter(std::move(distributedCenter))
{
}

QStringList SimulatedConfigurationProfiles::installedTypes() const
{
    QStringList types;
    for (const QVariant& type : m_file.read().list(kInstalledTypesKey).value_or(QVariantList()))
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
    const bool written = succeeded(m_file.update([&type, installed](QVariantMap& values) {
        QVariantList types = values.value(kInstalledTypesKey).toList();
        types.removeAll(type);
        if (installed)
            types.append(type);
        values.insert(kInstalledTypesKey, types);
        return true;
    }),
                                   error);
    if (written)
        m_distributedCenter->post(kChangedNotification, {{kProfileTypesKey, QStringList{type}}});
    return written;
}

} // namespace Simulated
