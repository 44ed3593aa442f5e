#include "FileExportWriter.h"

#include "Platform/SafeFile.h"

#include <QFileInfo>

std::optional<QString> FileExportWriter::write(const QString& path, const QByteArray& contents, bool replacing)
{
    // A link the user chose stands for the file it leads to: that file is replaced, beside
    // itself, and the link stays. A link that leads to nothing is refused.
    QString destination = path;
    const QFileInfo chosen(path);
    if (chosen.isSymLink()) {
        destination = chosen.canonicalFilePath();
        if (destination.isEmpty())
            return QStringLiteral("a symbolic link to a file that does not exist");
    }
    QString reason;
    if (!replacing) {
        switch (Platform::SafeFile::writeNew(destination, contents, &reason)) {
        case Platform::SafeFile::Placed::Written:
            return std::nullopt;
        case Platform::SafeFile::Placed::Taken:
            return QStringLiteral("a file of that name appeared in its folder while the report was being saved; "
                                  "it was kept as it is");
        case Platform::SafeFile::Placed::Failed:
            return reason;
        }
    }
    // A file the user chose keeps the permissions it had.
    if (!Platform::SafeFile::write(destination, contents, Platform::SafeFile::Access::AsBefore, &reason))
        return reason;
    return std::nullopt;
}

std::optional<QString> FileExportWriter::copy(const QString& sourcePath, const QString& destinationPath, bool replacing)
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
    return write(destinationPath, contents, replacing);
}
