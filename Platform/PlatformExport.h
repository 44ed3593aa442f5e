#pragma once

#include <QtCore/qcompilerdetection.h>

// Marks what the platform library offers the binaries that link it: the pane, the host, the
// simulation, dovractl, the tests and the benchmarks. Everything else in it stays inside the
// library and binds there when it is loaded.
#if defined(SENTIVA_BUILDING_PLATFORM)
#define SENTIVA_PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define SENTIVA_PLATFORM_EXPORT Q_DECL_IMPORT
#endif
