/*
 * Loads and saves versioned JSON objects through MachineFile, and takes stamps by which a caller
 * can tell whether a file has changed. A missing file reads as an empty object, while a refused or
 * malformed one gives none, so callers can tell a fresh start from a failure.
 */
#include "JsonStateFile.h"

#include "MachineFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sys/stat.h>

namespace Simulated::JsonStateFile {

namespace {
const QString kVersionKey = QStringLiteral("version");
}

std::optional<QJsonObject> read(const QString& path, QString* error)
{
    QByteArray bytes;
    switch (MachineFile::read(path, Platform::SafeFile::kMaxStateFileBytes, &bytes, error)) {
    case Platform::SafeFile::Found::Missing:
        return QJsonObject();
    case Platform::SafeFile::Found::Refused:
        return std::nullopt;
    case Platform::SafeFile::Found::File:
        break;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    QJsonObject object = document.object();
    // A version that is missing or not a whole number becomes -1 and is refused as well: the text
    // "1" does not pass for the number 1.
    if (object.value(kVersionKey).toInt(-1) != kVersion) {
        *error = QStringLiteral("%1 is not of version %2").arg(path).arg(kVersion);
        return std::nullopt;
    }
    return object;
}

bool write(const QString& path, QJsonObject object, QString* error)
{
    // Replaces any version the caller's object holds; the object is a copy, so the caller's own
    // stays unchanged.
    object.insert(kVersionKey, kVersion);
    return MachineFile::write(path, QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

Stamp stamp(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return {true, quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool containsControlCharacters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace Simulated::JsonStateFile
