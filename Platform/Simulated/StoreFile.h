#pragma once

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
//   process, and writes nothing when the read failed: a damaged file is never replaced;
// - the file is replaced atomically and readable by its owner only.
class StoreFile {
public:
    enum class Root { Dictionary, List };
    // The reason a value that has the right root type is still mis-shaped, or none.
    using ShapeCheck = std::function<std::optional<QString>(const QVariant& value)>;
    // Edits the value in place; returns false (with a reason in *error) to write nothing.
    using Change = std::function<bool(QVariant& value, QString* error)>;

    StoreFile(QString path, Root root, ShapeCheck check = {});

    const QString& path() const { return m_path; }

    // The file's value, or none with "cannot read <path>: <reason>" in *error.
    std::optional<QVariant> read(QString* error) const;
    // For queries that have no way to report a failure: the value, or the empty value with the
    // failure logged on the shared log (once, until the file reads again).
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
};

} // namespace Simulated
