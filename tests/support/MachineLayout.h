#pragma once

#include "Platform/Simulated/Machine.h"

#include <QString>

// Paths as a simulated machine lays them out, for tests that name apps, home folders and volumes.
namespace MachineLayout {

// The bundle of the app `name` in the machine at `root`. Without a root, the path it has seen
// from the machine's own top (/Apps/Name.app), for paths that reach no machine.
inline QString app(const QString& name, const QString& root = QString())
{
    return root + QLatin1Char('/') + Simulated::Machine::kApplicationsFolder + QLatin1Char('/') + name
           + QStringLiteral(".app");
}

// A file or folder in the home folder of `user` (/Homes/user/…).
inline QString home(const QString& user, const QString& relative = QString())
{
    const QString folder = QStringLiteral("/Homes/") + user;
    return relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
}

// A volume the machine does not have: only the system volume (/) and the data volume are mounted.
inline QString otherVolume(const QString& name)
{
    return QStringLiteral("/Dovra/Mounts/") + name;
}

} // namespace MachineLayout
