#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes export files atomically: the destination holds either its old contents or the whole
// new file, never a part. Blocking: call off the GUI thread.
class FileExportWriter {
public:
    FileExportWriter() = delete;
    // None on success, else why it failed.
    static std::optional<QString> write(const QString& path, const QByteArray& contents);
    static std::optional<QString> copy(const QString& sourcePath, const QString& destinationPath);
};
