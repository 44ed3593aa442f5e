#pragma once

#include "Machine.h"
#include "StateFile.h"
#include "Platform/ConfigurationProfiles.h"

#include <QStringList>

#include <memory>

namespace Platform {
class NotificationCenter;
}

namespace Simulated {

// Installed configuration profiles in profiles.plist: { "InstalledTypes": [ profile type, … ] },
// none without the file. Installing or removing posts the change on the distributed center with
// the profile's type.
class SimulatedConfigurationProfiles final : public Platform::ConfigurationProfiles {
public:
    SimulatedConfigurationProfiles(const Machine& machine, std::shared_ptr<Platform::NotificationCenter> distributedCenter);

    bool areSystemPolicyRuleProfilesInstalled() const override;

    // The types of the installed profiles (an unreadable store lists none).
    QStringList installedTypes() const;
    // What installing or removing a profile of that type does.
    bool install(const QString& type, QString* error);
    bool remove(const QString& type, QString* error);

    static const QString kInstalledTypesKey;

private:
    bool change(const QString& type, bool installed, QString* error);

    StateFile m_file;
    std::shared_ptr<Platform::NotificationCenter> m_distributedCenter;
};

} // namespace Simulated
