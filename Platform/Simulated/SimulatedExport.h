#pragma once

#include <QtCore/qcompilerdetection.h>

// Marks what the simulated platform offers the binaries that link it: the host, dovractl, the
// tests and the benchmarks. Everything else in it stays inside the library and binds there when
// it is loaded.
#if defined(SENTIVA_BUILDING_SIMULATED_PLATFORM)
#define SENTIVA_SIMULATED_EXPORT Q_DECL_EXPORT
#else
#define SENTIVA_SIMULATED_EXPORT Q_DECL_IMPORT
#endif
