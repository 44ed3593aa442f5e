#pragma once

#include "../SimulatedPlatform.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace Dovractl {

// A refused change or a bad argument: main prints the reason on one line and exits non-zero.
struct Failure : std::runtime_error {
    explicit Failure(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

struct Context {
    QString machineDir;
    // The machine's services, opened on first use (seed runs without them).
    Simulated::SimulatedPlatform& platform();
    std::unique_ptr<Simulated::SimulatedPlatform> opened;
};

struct Verb {
    QString group;   // "flag", "pref", ...
    QString usage;   // one usage line (without "dovractl --machine DIR")
    std::function<void(Context&, const QStringList& args)> run;  // args after the group word
    // The words after the group that this verb takes; empty: every word the group's other verbs
    // do not name.
    QStringList subverbs = {};
};

using VerbTable = std::vector<Verb>;

void addCoreVerbs(VerbTable& table);
void addLocationVerbs(VerbTable& table);
void addKonsaVerbs(VerbTable& table);
void addUserVerbs(VerbTable& table);
void addBookmarkVerbs(VerbTable& table);
void addSecurityVerbs(VerbTable& table);
void addDeviceVerbs(VerbTable& table);
void addAnalyticsVerbs(VerbTable& table);
void addAccountVerbs(VerbTable& table);
void addDiagnosticsVerbs(VerbTable& table);
void addExtensionVerbs(VerbTable& table);
void addPrefVerbs(VerbTable& table);
void addPhotosVerbs(VerbTable& table);

// Helpers for verb implementations.
void expectArgs(const QStringList& args, qsizetype min, qsizetype max, const QString& usage);
bool parseOnOff(const QString& text);
void print(const QString& line);
// The text as a name for the machine's state; refused when empty or holding control characters.
QString checkedName(const QString& text, const QString& what);

} // namespace Dovractl
