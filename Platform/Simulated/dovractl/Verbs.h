#pragma once

#include "../SimulatedNotificationCenter.h"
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
void addContactVerbs(VerbTable& table);
void addBlockVerbs(VerbTable& table);
void addPrivacyIndicatorVerbs(VerbTable& table);
void addOverrideVerbs(VerbTable& table);
void addProfileVerbs(VerbTable& table);
void addAppSourcesVerbs(VerbTable& table);
void addPhotosVerbs(VerbTable& table);
void addFileProviderVerbs(VerbTable& table);
void addAdvancedVerbs(VerbTable& table);
void addNetconfigVerbs(VerbTable& table);
void addAdsVerbs(VerbTable& table);
void addEncryptionVerbs(VerbTable& table);
void addLocationRecorderVerbs(VerbTable& table);
void addDeviceRegistryVerbs(VerbTable& table);
void addPairingVerbs(VerbTable& table);
void addSensitiveContentVerbs(VerbTable& table);
void addReportVerbs(VerbTable& table);

// Helpers for verb implementations.
void expectArgs(const QStringList& args, qsizetype min, qsizetype max, const QString& usage);
bool parseOnOff(const QString& text);
// A whole number of at least 0, or a failure naming `what`.
qint64 nonNegative(const QString& text, const QString& what);
// Posts a notification; a post that reaches no other process is a failure.
void post(Simulated::SimulatedNotificationCenter& center, const QString& name);
// Prints one line of tab-separated fields, each escaped (Platform::SafeText::escaped), so that no
// value can end the line or add a field. Use it for every value read from the machine.
void print(const QStringList& fields);
// Prints one line as it stands, its tabs kept; a field with any other control character is
// escaped, so that nothing in it can start a line of its own.
void print(const QString& line);
// The text as a name for the machine's state, refused with the reason unless it is a valid
// identifier (Platform::SafeText::isValidIdentifier).
QString checkedName(const QString& text, const QString& what);
// Refuses (naming the file and the reason) a state file that exists but cannot be read.
void requireReadable(const QString& file);

} // namespace Dovractl
