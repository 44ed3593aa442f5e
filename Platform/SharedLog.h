#pragma once

#include "Platform/PlatformExport.h"

#include <QLoggingCategory>

// The settings host's shared log. Lines carry their level, function, file and line.
SENTIVA_PLATFORM_EXPORT const QLoggingCategory& lcSharedLog();
