#pragma once

#include "Platform/SharedLog.h"

#include <QLoggingCategory>

// Loggers the pane creates, named after their subsystem and category.
Q_DECLARE_LOGGING_CATEGORY(lcPane)             // "com.orvane.zemvar.sentiva" / "settings pane"
Q_DECLARE_LOGGING_CATEGORY(lcServicesLoading)  // "com.orvane.security.privacy" / "ServicesLoading"
Q_DECLARE_LOGGING_CATEGORY(lcServices)         // "com.orvane.security.privacy" / "Services"
Q_DECLARE_LOGGING_CATEGORY(lcProcessorTrace)   // "com.orvane.dt.processor-trace" / "Device State"
Q_DECLARE_LOGGING_CATEGORY(lcSystem)           // the default system log
