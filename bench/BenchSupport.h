#pragma once

// What the benchmarks share: the sizes and run counts they are asked for, generated machines
// (kept between runs on request), and the best and median of the timed runs.

#include "BenchStats.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/Machine.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace Bench {

using ::Stats;
using ::stats;

inline double millisecondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The sizes given on the command line, else 200, 2,000 and 20,000.
inline QList<int> sizes(const QStringList& arguments)
{
    QList<int> sizes;
    for (const QString& argument : arguments.mid(1))
        sizes << argument.toInt();
    return sizes.isEmpty() ? QList<int>{200, 2000, 20000} : sizes;
}

// The timed runs per size: the environment variable's value, else 7.
inline int runs(const char* variable)
{
    const int asked = qEnvironmentVariableIntValue(variable);
    return asked > 0 ? asked : 7;
}

// A machine with `apps` generated apps and their consent records (seed --large): in `scratch`, or
// kept as `<DIR>/<name>` when the environment variable names a folder DIR, and then reused.
// `seeded` tells whether it was made now.
inline Simulated::Machine largeMachine(const QTemporaryDir& scratch, const char* keepVariable, const QString& name,
                                       int apps, bool* seeded = nullptr)
{
    const QString kept = qEnvironmentVariable(keepVariable);
    const Simulated::Machine machine(kept.isEmpty() ? scratch.path() + QStringLiteral("/machine")
                                                    : kept + QLatin1Char('/') + name);
    const bool exists = machine.exists();
    if (!exists) {
        QString error;
        QElapsedTimer seeding;
        seeding.start();
        if (!Simulated::DemoMachine::seed(machine, {Simulated::DemoMachine::Content::Large, apps}, &error))
            qFatal("seed: %s", qPrintable(error));
        std::fprintf(stderr, "seeded %d apps in %.1f s\n", apps, double(seeding.elapsed()) / 1000.0);
    }
    if (seeded)
        *seeded = !exists;
    return machine;
}

} // namespace Bench
