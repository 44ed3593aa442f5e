#include "FileExportWriter.h"

#include <QFile>
#include <QSaveFile>

std::optional<QString> FileExportWriter::write(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(contents) != contents.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> FileExportWriter::copy(const QString& sourcePath, const QString& destinationPath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const QByteArray contents = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    return write(destinationPath, contents);
}
