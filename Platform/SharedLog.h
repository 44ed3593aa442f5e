#pragma once

#include <QLoggingCategory>

// The settings host's shared log. Lines carry their level, function, file and line.
Q_DECLARE_LOGGING_CATEGORY(lcSharedLog)
