#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace Simulated {

// One file of the machine that holds a service's state as a property list. Every store of the
// simulation reads and writes through it, so all of them keep the same rules (README.md beside
// this file, "Rules of a store"):
// - a missing file is the empty state; a file that exists but cannot be read, is not a property
//   list, is nested too deep or has the wrong shape is an error that names the file;
// - reading never changes the file;
// - a change reads, changes and writes back in one step, serialised with the changes of every
//   process (FileLock), and writes nothing when the read failed: a damaged file is never
//   replaced, and a value of another kind is never put in place of one the change finds;
// - only a regular file inside the machine, of at most SafeFile::kMaxStateFileBytes, is read;
// - the file is replaced whole or not at all (a full disk leaves it as it was), readable by its
//   owner only.
class SENTIVA_SIMULATED_EXPORT StoreFile {
public:
    enum class Root { Dictionary, List };
    // The reason a value that has the right root type is still mis-shaped, or none.
    using ShapeCheck = std::function<std::optional<QString>(const QVariant& value)>;
    // Edits the value in place; returns false (with a reason in *error) to write nothing.
    using Change = std::function<bool(QVariant& value, QString* error)>;

    // Whether a change may turn a stored value into one of another kind (a dictionary into an
    // array, a text into a number): Kept refuses such a change, so that a value the store does
    // not understand is never replaced without a word. Free: the change decides every value's
    // kind (a preference domain, whose values are typed by each write).
    enum class Kinds { Kept, Free };

    StoreFile(QString path, Root root, ShapeCheck check = {}, Kinds kinds = Kinds::Kept);

    const QString& path() const { return m_path; }

    // The file's value, or none with "cannot read <path>: <reason>" in *error.
    std::optional<QVariant> read(QString* error) const;
    // For queries that have no way to report a failure: the value, or the empty value with the
    // failure logged on the shared log (once, until the file reads again) and kept by the change
    // scopes open on this thread (StoredValue::reportUnreadable).
    QVariant readOrEmpty() const;
    // Reads, changes and writes back; false with the reason when any step fails.
    bool update(const Change& change, QString* error);

    // Shape checks the stores share.
    static std::optional<QString> isListOfDictionaries(const QVariant& value, const QString& what);
    static std::optional<QString> isDictionaryOfDictionaries(const QVariant& value, const QString& what);

private:
    QString m_path;
    Root m_root;
    ShapeCheck m_check;
    Kinds m_kinds;
};

// Why `after` cannot replace `before` in a state file: a value both hold (at the root, under a
// key, or at a place of an array that kept its length) is of another kind in `after`, named with
// its path ("Accounts is a dictionary, not an array"). None when every kind is kept.
std::optional<QString> changedKind(const QVariant& before, const QVariant& after);

} // namespace Simulated
