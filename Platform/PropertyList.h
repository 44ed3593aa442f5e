#pragma once

#include "Platform/PlatformExport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Platform::PropertyList {

// Property lists (XML or binary) as QVariant trees: dictionaries are QVariantMap, arrays
// QVariantList, strings QString, integers qint64, reals double, dates QDateTime, data QByteArray.
//
// Input is trusted in nothing: a list nested deeper than kMaxNesting arrays and dictionaries,
// a binary list whose objects refer to themselves, or one whose shared objects would unfold into
// more values than it holds references, plus kSharedValueAllowance, or into more bytes of strings
// and data than kUnfoldFactor times its size (at least kMinUnfoldLimit, at most kMaxUnfoldLimit)
// is refused with a reason, like one that is not a property list. Shared keys and values (one
// string or Boolean for many references, as writers store them) unfold into one value per
// reference and read. Parsing takes time and memory linear in the input's size.
inline constexpr int kMaxNesting = 512;
inline constexpr qint64 kSharedValueAllowance = qint64(1) << 12;
inline constexpr qint64 kUnfoldFactor = 64;
inline constexpr qint64 kMinUnfoldLimit = qint64(1) << 12;
inline constexpr qint64 kMaxUnfoldLimit = qint64(1) << 24;
SENTIVA_PLATFORM_EXPORT QVariant fromData(const QByteArray& bytes, QString* error = nullptr);
// XML without a document type line (a list that has one still reads).
SENTIVA_PLATFORM_EXPORT QByteArray toXml(const QVariant& value);

// Reads a file; an invalid QVariant and the reason when it is missing, malformed, or not a
// regular file of at most SafeFile::kMaxStateFileBytes (a folder, a link, a named pipe, a device).
// Paths of the program's resources (":/…") are read from its memory.
SENTIVA_PLATFORM_EXPORT QVariant readFile(const QString& path, QString* error = nullptr);
// Writes as XML, whole or not at all (SafeFile::write), readable and writable by its owner only.
SENTIVA_PLATFORM_EXPORT bool writeFile(const QString& path, const QVariant& value, QString* error = nullptr);

} // namespace Platform::PropertyList
