#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Simulated::Bundles {

// Keys of a bundle's information dictionary (Contents/Info.plist).
inline const QString kIdentifier = QStringLiteral("BundleIdentifier");
inline const QString kName = QStringLiteral("BundleName");
inline const QString kDisplayName = QStringLiteral("BundleDisplayName");
inline const QString kExecutable = QStringLiteral("BundleExecutable");
inline const QString kPackageType = QStringLiteral("BundlePackageType");

SENTIVA_SIMULATED_EXPORT QString infoPlistPath(const QString& bundlePath);
QString iconPath(const QString& bundlePath);
// The information dictionary; nullopt when the path is not a folder. A folder without the file
// has an empty one, and so has a folder whose file cannot be read (the failure is logged).
SENTIVA_SIMULATED_EXPORT std::optional<QVariantMap> info(const QString& bundlePath);
// The information dictionary; none, with the reason, when the path is not a folder or its file
// cannot be read.
std::optional<QVariantMap> readInfo(const QString& bundlePath, QString* error);
// Creates an application bundle with an information dictionary, an executable and an icon.
SENTIVA_SIMULATED_EXPORT bool createApplication(const QString& bundlePath, const QString& bundleIdentifier, const QString& name);

} // namespace Simulated::Bundles
