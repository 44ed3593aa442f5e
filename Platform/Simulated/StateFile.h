#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "StoreFile.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Where the simulated services report state they cannot use.
Q_DECLARE_LOGGING_CATEGORY(lcMachineState)

namespace Simulated {

// One property-list file holding a simulated service's state, a dictionary at the top.
// Reading never changes the file. A file that exists but cannot be read (unreadable, malformed,
// not a dictionary, not a regular file inside the machine, too large) is reported and never
// overwritten: updates are refused until someone mends or removes it. An update holds the file's
// lock across processes (FileLock) from its read to its write, and refuses to put a value of
// another kind in place of one it found (StoreFile's changedKind). Writes replace the file whole
// or not at all and leave it readable by its owner only.
class SENTIVA_SIMULATED_EXPORT StateFile {
public:
    explicit StateFile(QString path) : m_path(std::move(path)) {}

    struct Contents {
        QString path;
        QVariantMap values;           // empty when there is no file
        std::optional<QString> error; // why an existing file could not be read

        // A Boolean value; none when it is missing or (logged) of another kind.
        std::optional<bool> boolean(const QString& key) const;
        // A text value; none when it is missing or (logged) of another kind.
        std::optional<QString> text(const QString& key) const;
        // An integer value; none when it is missing or (logged) of another kind.
        std::optional<qint64> integer(const QString& key) const;
        // A list of texts; none when it is missing or (logged) anything else.
        std::optional<QStringList> texts(const QString& key) const;
        // A dictionary value; none when it is missing or (logged) of another kind.
        std::optional<QVariantMap> dictionary(const QString& key) const;
        // A list value; none when it is missing or (logged) of another kind.
        std::optional<QVariantList> list(const QString& key) const;

    private:
        QVariant valueOfKind(const QString& key, QMetaType kind, const char* kindName) const;
    };

    const QString& path() const { return m_path; }
    // Reads the state; a file that cannot be read is logged, and kept by the change scopes open on
    // this thread (StoredValue::reportUnreadable): no change is decided on it.
    Contents read() const;
    // Reads the state, lets `change` edit it and writes it back, unless `change` returns false,
    // holding the file's lock throughout. Returns why it could not be read, changed or written,
    // or none.
    // With Kinds::Free the change may replace a value by one of another kind: only for writes
    // that store what they are given, as another process may (test controls).
    std::optional<QString> update(const std::function<bool(QVariantMap& values)>& change,
                                  StoreFile::Kinds kinds = StoreFile::Kinds::Kept) const;
    // The same for callers that only need to know whether it worked: the failure is logged (and
    // handed back in `error` when one is given).
    bool updateOrWarn(const std::function<bool(QVariantMap& values)>& change, QString* error = nullptr) const;
    // Replaces the whole state, without reading it: only for a file that only its caller writes.
    std::optional<QString> write(const QVariantMap& values) const;

private:
    Contents load() const;

    QString m_path;
};

// For callers that report through an out-parameter: true when there is no failure, else false
// with the reason in `error`.
inline bool succeeded(const std::optional<QString>& failure, QString* error)
{
    if (failure && error)
        *error = *failure;
    return !failure;
}

// Whether a text may name something in a machine's state (an account, an identifier):
// Platform::SafeText::isValidIdentifier.
SENTIVA_SIMULATED_EXPORT bool isUsableIdentifier(const QString& text);
// Whether a text holds control characters (never allowed in identifiers, keys or paths).
SENTIVA_SIMULATED_EXPORT bool hasControlCharacters(const QString& text);

// Writes recorded report data whole or not at all (MachineFile::write, up to the reports' read
// cap), readable by their owner only, making the folder first. False with "cannot write <path>:
// <reason>" in *error.
bool writeOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace Simulated
