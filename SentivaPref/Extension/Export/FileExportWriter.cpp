/*
 * Saves a report by looking at what occupies the destination now, comparing that with what the
 * user agreed to replace, and then creating or replacing the file. copy() reads its source whole
 * and hands the bytes to write(), so both follow the same rules. An empty optional means success;
 * otherwise the text is the reason shown to the user.
 */
#include "FileExportWriter.h"

using Platform::SafeFile::Occupant;
using Platform::SafeFile::Placed;

namespace {

QString appeared()
{
    return QStringLiteral("a file of that name appeared in its folder while the report was being saved; "
                          "it was kept as it is");
}

QString changed()
{
    return QStringLiteral("what is there now is not what you agreed to replace; it was kept as it is");
}

} // namespace

std::optional<QString> FileExportWriter::write(const QString& path, const QByteArray& contents, const Agreed& replacing)
{
    const Occupant now = Platform::SafeFile::occupantOf(path);
    switch (now.kind) {
    case Occupant::Kind::Unknown:
        return now.reason;
    // Read as free when the user chose the place: nothing is written through them.
    case Occupant::Kind::LinkToNothing:
    case Occupant::Kind::LinkNowhere:
        return Platform::SafeFile::linkReason(now.kind);
    case Occupant::Kind::Nothing:
    case Occupant::Kind::File:
    case Occupant::Kind::Other:
    case Occupant::Kind::LinkNotFollowed:
        break;
    }
    Platform::SafeFile::removeStaleTemporaries(now.file);
    QString reason;
    // A free place is written as new even when there was an agreement, for example when the agreed
    // file was deleted after the dialog. Taken means something came between the look above and
    // this write.
    if (now.kind == Occupant::Kind::Nothing) {
        switch (Platform::SafeFile::writeNew(path, contents, &reason)) {
        case Placed::Written:
            return std::nullopt;
        case Placed::Taken:
            return appeared();
        case Placed::Failed:
            return reason;
        }
    }
    if (!replacing)
        return appeared();
    // Identity is tested before the kind, so a folder that took the agreed file's place is
    // reported as changed, not as a folder.
    if (!now.sameAs(*replacing))
        return changed();
    if (now.kind == Occupant::Kind::LinkNotFollowed)
        return Platform::SafeFile::linkReason(now.kind);
    if (now.kind == Occupant::Kind::Other)
        return Platform::SafeFile::kindOfEntry(now.mode) + QStringLiteral(", not a file");
    // The file the user agreed to replace, where the user's own link leads: replaced beside
    // itself, keeping its permissions, only while it is the one the user was asked about.
    switch (Platform::SafeFile::replace(now.file, contents, now.entry, &reason)) {
    case Placed::Written:
        return std::nullopt;
    case Placed::Taken:
        return changed();
    case Placed::Failed:
        break;
    }
    return reason;
}

std::optional<QString> FileExportWriter::copy(const QString& sourcePath, const QString& destinationPath, const Agreed& replacing)
{
    QByteArray contents;
    QString reason;
    // The size limit applies to the source, and a failed read returns before the destination is
    // looked at.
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
