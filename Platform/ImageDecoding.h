#pragma once

#include "Platform/PlatformExport.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Icons and pictures read from files. PNG, what nearly every icon is, is tried first by its own
// reader: left to guess, the image reader loads every image format plugin to let each look at
// the data before it tries its own formats. Anything else is then recognised from its content
// as before.
namespace Platform::ImageDecoding {

SENTIVA_PLATFORM_EXPORT QImage fromFile(const QString& path);
SENTIVA_PLATFORM_EXPORT QImage fromData(const QByteArray& bytes);

} // namespace Platform::ImageDecoding
