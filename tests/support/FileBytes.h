#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes, written and read back by tests.
namespace FileBytes {

// Puts the bytes in place of whatever file is at the path.
inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes; "(none)" when it cannot be read.
inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace FileBytes
