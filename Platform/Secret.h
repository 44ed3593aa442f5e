#pragma once

#include "Platform/PlatformExport.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// Overwrites a secret's bytes with zeros in place, then empties it. Copies that share the buffer
// are wiped with it, so hand out deep copies (copySecret) of secrets you keep.
SENTIVA_PLATFORM_EXPORT void wipe(QByteArray& secret);
SENTIVA_PLATFORM_EXPORT void wipe(QString& secret);

// A copy that owns its own buffer, so wiping one never touches the other.
SENTIVA_PLATFORM_EXPORT QByteArray copySecret(const QByteArray& secret);
SENTIVA_PLATFORM_EXPORT QString copySecret(const QString& secret);

} // namespace Platform
