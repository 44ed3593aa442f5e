#pragma once

#include "Platform/SafeFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Writes export files whole or not at all (Platform::SafeFile): the destination holds either its
// old contents or the whole new file, never a part, also when the disk is full. Only what the
// user agreed to replace is replaced: a link at the place is written through to the file it leads
// to only where the kernel would follow it (the user's own, not another user's in a shared sticky
// folder), and that file must be a regular file. Temporaries that earlier writes of the file left
// when they were killed are removed. Blocking: call off the GUI thread.
class FileExportWriter {
public:
    // What the user agreed to replace: what was at the place when the user was asked. None: the
    // place was free when the user chose it.
    using Agreed = std::optional<Platform::SafeFile::Occupant>;

    FileExportWriter() = delete;
    // None on success, else why it failed. Without an agreement, whatever is at the place now came
    // meanwhile and is kept; with one, anything at the place but what the user agreed to replace
    // is kept, and the export fails saying so.
    static std::optional<QString> write(const QString& path, const QByteArray& contents, const Agreed& replacing);
    static std::optional<QString> copy(const QString& sourcePath, const QString& destinationPath, const Agreed& replacing);
};
