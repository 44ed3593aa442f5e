/*
 * Defines the categories declared in the header; the string, not the variable name, is what
 * logging rules match.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcPane, "com.orvane.zemvar.sentiva.settings pane")
Q_LOGGING_CATEGORY(lcServicesLoading, "com.orvane.security.privacy.ServicesLoading")
Q_LOGGING_CATEGORY(lcServices, "com.orvane.security.privacy.Services")
Q_LOGGING_CATEGORY(lcProcessorTrace, "com.orvane.dt.processor-trace.Device State")
Q_LOGGING_CATEGORY(lcSystem, "default")
