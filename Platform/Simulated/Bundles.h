#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/Bundle.h"

#include <QFileDevice>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Simulated::Bundles {

SENTIVA_SIMULATED_EXPORT QString infoPlistPath(const QString& bundlePath);
SENTIVA_SIMULATED_EXPORT QString iconPath(const QString& bundlePath);
// The information dictionary; nullopt when the path is not a folder. A folder without the file
// has an empty one, and so has a folder whose file cannot be read (the failure is logged).
SENTIVA_SIMULATED_EXPORT std::optional<QVariantMap> info(const QString& bundlePath);
// The information dictionary; none, with the reason, when the path is not a folder or its file
// cannot be read.
std::optional<QVariantMap> readInfo(const QString& bundlePath, QString* error);
// Creates an application bundle with an information dictionary, an executable and an icon; false,
// with the file and the reason in *error, when one cannot be written or would be written through a
// link out of the machine.
SENTIVA_SIMULATED_EXPORT bool createApplication(const QString& bundlePath, const QString& bundleIdentifier,
                                                const QString& name, QString* error = nullptr);
// Writes a file of a bundle (an executable, an icon) whole or not at all, making its folder, with
// the default permissions and the `extra` ones; false, with the reason in *error, when it cannot
// or the file is in a machine and its way leads out of it.
bool writeBundleFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions extra = {},
                     QString* error = nullptr);

} // namespace Simulated::Bundles
