/*
 * Defines the shared log's category, whose name logging filter rules match.
 */
#include "SharedLog.h"

Q_LOGGING_CATEGORY(lcSharedLog, "com.orvane.zemvar.shared")
