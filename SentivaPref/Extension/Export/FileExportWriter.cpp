#include "FileExportWriter.h"

#include "Platform/SafeFile.h"

std::optional<QString> FileExportWriter::write(const QString& path, const QByteArray& contents)
{
    // A file the user chose keeps the permissions it had; a new one gets the user's defaults.
    QString reason;
    if (!Platform::SafeFile::write(path, contents, Platform::SafeFile::Access::AsBefore, &reason))
        return reason;
    return std::nullopt;
}

std::optional<QString> FileExportWriter::copy(const QString& sourcePath, const QString& destinationPath)
{
    QByteArray contents;
    QString reason;
    switch (Platform::SafeFile::read(sourcePath, Platform::SafeFile::kMaxReportBytes, &contents, &reason)) {
    case Platform::SafeFile::Found::Missing:
        return QStringLiteral("%1 does not exist").arg(sourcePath);
    case Platform::SafeFile::Found::Refused:
        return reason;
    case Platform::SafeFile::Found::File:
        break;
    }
    return write(destinationPath, contents);
}
