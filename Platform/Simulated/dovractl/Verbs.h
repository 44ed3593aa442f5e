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
// Posts a notification; a post that reaches no other process is a failure.
void post(Simulated::SimulatedNotificationCenter& center, const QString& name);
// Fails, once a verb has run, when a post or an action record it made could not be written: its
// change is stored, but no other process hears of it. Every verb passes through it (main), so that
// no verb can forget it.
void requireAnnounced(Context& context);

// One field of an output line. A text is written through Platform::SafeText::escaped, so that no
// value can end its line or add a field (a backslash doubled, "\t", "\n", "\r", "\u{1b}"); a list
// is its items, each escaped so and a comma inside one written "\,", joined by commas.
class Field {
public:
    Field(const QString& text);  // implicit: every text is a field
    static Field list(const QStringList& items);
    const QString& escaped() const { return m_escaped; }

private:
    Field() = default;
    QString m_escaped;
};
// Prints one line of tab-separated fields. Every line a verb prints goes through it. The lines
// are kept until the verb has ended: a verb that fails prints none of them, only its reason.
void print(const QList<Field>& fields);

// The arguments of the verbs, each checked by one of these: a refused argument is a failure
// naming `what` (and never echoing more than a short, escaped excerpt of the value).

// The longest free text a verb takes (a name, a status text, a value), in characters.
inline constexpr qsizetype kMaxTextLength = 1024;
// The longest span of time a verb takes, in seconds: a hundred years.
inline constexpr qint64 kMaxSeconds = 100LL * 365 * 24 * 3600;

// A whole number from min to max, decimal (or hexadecimal after "0x" where `hexadecimal`).
qint64 integer(const QString& text, qint64 min, qint64 max, const QString& what, bool hexadecimal = false);
// A whole number of at least 0 that fits an int.
int nonNegative(const QString& text, const QString& what);
// A number of seconds from 0 to kMaxSeconds (an age, a duration).
qint64 seconds(const QString& text, const QString& what);
// A finite real number from min to max.
double real(const QString& text, double min, double max, const QString& what);
// A free text: at most kMaxTextLength characters, none of them a control character, a line or
// paragraph separator or a lone surrogate; empty only where `mayBeEmpty`.
QString text(const QString& value, const QString& what, bool mayBeEmpty = false);
// The text as a name for the machine's state, refused with the reason unless it is a valid
// identifier (Platform::SafeText::isValidIdentifier).
QString checkedName(const QString& text, const QString& what);
// A path the machine's state keeps: a checked name that is an absolute path (a relative one
// would be taken for one inside the machine).
QString absolutePath(const QString& text, const QString& what);
// A preference value from the command line: of the key's kind where the platform knows the key
// (Simulated::StoredValue::preferenceKind; "on", "yes" or "true" for a Boolean), refused when it
// is no such value; else as Simulated::parsePreferenceValue reads it.
QVariant preferenceValue(const QString& domain, const QString& key, const QString& value);
// The largest file a verb reads from the command line, in bytes.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
// The bytes of a file named on the command line: a regular file of at most kMaxFileBytes.
QByteArray fileArgument(const QString& path);
// A password: the argument, or the first line of standard input for "-"; no NUL, at most
// kMaxTextLength bytes. Never printed; the caller wipes it.
QByteArray password(const QString& argument);
// Refuses a name that is no user of the machine's directory, or a directory that cannot be read.
void requireUser(Context& context, const QString& name);

// Refuses (naming the file and the reason) a state file that exists but cannot be read.
void requireReadable(const QString& file);
// Refuses (naming the file and the reason) a file of the machine that is there but is no regular
// file inside it: a folder, a named pipe, a link to a device or out of the machine.
void requireRegularFile(const QString& file);

} // namespace Dovractl
