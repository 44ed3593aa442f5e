#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Simulated::JsonStateFile {

// A state file of the machine: one JSON object with a "version" number. Reading never changes
// the file; a file that is there but cannot be read is an error, so that nothing is written over
// it.

constexpr int kVersion = 1;

// The stored object; an empty one when there is no file. None (and the reason) when the file
// cannot be read (MachineFile::read: only a regular file inside the machine, of at most
// SafeFile::kMaxStateFileBytes), is not a JSON object, or is of another version. A change reads
// and writes under the file's FileLock.
SENTIVA_SIMULATED_EXPORT std::optional<QJsonObject> read(const QString& path, QString* error);
// Replaces the file whole or not at all (a full disk leaves the old file), readable and writable
// by its owner only. Sets the version.
SENTIVA_SIMULATED_EXPORT bool write(const QString& path, QJsonObject object, QString* error);

// What identifies one version of a file: it changes whenever the file is replaced or written.
struct Stamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stamp(const QString& path);

// Whether the text holds a control character (a line break, a tab, an escape, …).
bool containsControlCharacters(const QString& text);

} // namespace Simulated::JsonStateFile
