#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace Simulated::StoredValue {

// The one typed read of a value found in the machine's state (a state file's key, a preference):
// a value of another kind than its key holds is never converted ("off" is no Boolean true). It
// reads as the key's default, is logged on the state log ("<file>: <key> is not a Boolean"), and
// is kept for the machine's own tools: `dovractl` fails a verb that read one (takeWrongKind).

enum class Kind { Boolean, Integer, Real, Text, List, Dictionary, Date };

// "a Boolean", "an integer", …
SENTIVA_SIMULATED_EXPORT QString kindName(Kind kind);
// Whether the value is of the kind (a whole number counts as a real as well).
SENTIVA_SIMULATED_EXPORT bool isOfKind(const QVariant& value, Kind kind);

// The value when it is of the kind; none when there is none, or (logged and kept) when it is of
// another kind. `where` names the file (or domain) and `key` the key, for the log line.
SENTIVA_SIMULATED_EXPORT std::optional<QVariant> read(const QVariant& value, Kind kind, const QString& where,
                                                      const QString& key);
// The same, as a Boolean, an integer or a text, with the default for a missing or wrong value.
SENTIVA_SIMULATED_EXPORT bool boolean(const QVariant& value, bool fallback, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT qint64 integer(const QVariant& value, qint64 fallback, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT QString text(const QVariant& value, const QString& fallback, const QString& where,
                                      const QString& key);

// The same without a default: none when the value is missing or (logged and kept) of another kind.
SENTIVA_SIMULATED_EXPORT std::optional<bool> boolean(const QVariant& value, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT std::optional<qint64> integer(const QVariant& value, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT std::optional<double> real(const QVariant& value, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT std::optional<QString> text(const QVariant& value, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT std::optional<QVariantList> list(const QVariant& value, const QString& where, const QString& key);
SENTIVA_SIMULATED_EXPORT std::optional<QVariantMap> dictionary(const QVariant& value, const QString& where,
                                                               const QString& key);
// A list whose every item is a text; none when it is missing or (logged and kept) anything else.
SENTIVA_SIMULATED_EXPORT std::optional<QStringList> texts(const QVariant& value, const QString& where, const QString& key);

// The list of texts under the key that a change is to edit: empty when there is none; none, with
// "cannot change <file>: <key> is not a list of texts" in *refusal, when it is of another kind (a
// change never writes over it).
SENTIVA_SIMULATED_EXPORT std::optional<QStringList> textsToChange(const QVariantMap& values, const QString& where,
                                                                  const QString& key, std::optional<QString>* refusal);

// Logs and keeps a value found of the wrong kind, for reads that check a kind themselves:
// `expected` is what the key holds ("a Boolean", "a list of texts").
SENTIVA_SIMULATED_EXPORT void reportWrongKind(const QString& where, const QString& key, const QString& expected);
// The first value of the wrong kind read by this process since the last call: "<file>: <key> is
// not a Boolean"; none when every value read was of its kind.
SENTIVA_SIMULATED_EXPORT std::optional<QString> takeWrongKind();

// Keeps a file that could not be read (its line, "cannot read <file>: <reason>") in the change
// scopes open on this thread: the reads that answer as for an empty file (StateFile::read,
// StoreFile::readOrEmpty) call it, so that a change is never decided on what a damaged file
// seemed to hold.
SENTIVA_SIMULATED_EXPORT void reportUnreadable(const QString& problem);

// One change of the machine, from the reads that decide it to its write. While a scope lives on a
// thread, the values of another kind and the files that could not be read on that thread are kept
// in it, and the machine's files are not written on that thread (MachineFile::write, the consent
// database's writes refuse with the first such line): a value of another kind reads as its
// default, a file that cannot be read as an empty one, and what was decided on a default is never
// stored. A check fails closed: a policy that cannot be read lets nothing through. Scopes nest; an
// inner one refuses for what its outer ones read.
class SENTIVA_SIMULATED_EXPORT ChangeScope {
public:
    ChangeScope();
    ~ChangeScope();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

    // Why the change may not be made: the first value of another kind ("<file>: <key> is not a
    // text") or file that could not be read ("cannot read <file>: <reason>") on this thread since
    // this scope, or one around it, began; none while everything read was whole and of its kind.
    std::optional<QString> refusal() const;

private:
    friend void reportWrongKind(const QString& where, const QString& key, const QString& expected);
    friend void reportUnreadable(const QString& problem);
    void keep(const QString& problem);

    ChangeScope* m_outer;
    std::optional<QString> m_refusal;
};

// For a program that makes one change and ends (the machine's own tools): from now on, once any
// thread of the process has read a value of another kind, nothing more is written.
SENTIVA_SIMULATED_EXPORT void refuseChangesAfterWrongKind();
// Why the machine may not be written now: the line of the first value of another kind or file that
// could not be read that the scopes open on this thread read (or, after
// refuseChangesAfterWrongKind, the first value of another kind the process read); none when
// nothing stands in the way.
SENTIVA_SIMULATED_EXPORT std::optional<QString> changeRefusal();

// The kind a preference key of the platform's own holds; none for a key the platform does not know.
SENTIVA_SIMULATED_EXPORT std::optional<Kind> preferenceKind(const QString& domain, const QString& key);
// A command-line word as a value of the kind: "on"/"off", "yes"/"no", "true"/"false" for a
// Boolean, a whole number for an integer, a finite number for a real, the word for a text. None,
// with why in *error, for a word that is no such value (lists and dictionaries take no word).
SENTIVA_SIMULATED_EXPORT std::optional<QVariant> fromWord(const QString& word, Kind kind, QString* error);

} // namespace Simulated::StoredValue
