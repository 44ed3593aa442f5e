#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes export files whole or not at all (Platform::SafeFile): the destination holds either its
// old contents or the whole new file, never a part, also when the disk is full. A destination
// that is a symbolic link is written at the file it leads to, which must be a regular file.
// Blocking: call off the GUI thread.
class FileExportWriter {
public:
    FileExportWriter() = delete;
    // None on success, else why it failed. `replacing`: the user agreed to replace what was at
    // the place when they chose it; without that, whatever is there now came meanwhile and is
    // kept, and the export fails saying so.
    static std::optional<QString> write(const QString& path, const QByteArray& contents, bool replacing);
    static std::optional<QString> copy(const QString& sourcePath, const QString& destinationPath, bool replacing);
};
