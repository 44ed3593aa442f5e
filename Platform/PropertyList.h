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
// more than kMaxElements values is refused with a reason, like one that is not a property list.
inline constexpr int kMaxNesting = 512;
inline constexpr qint64 kMaxElements = qint64(1) << 20;
SENTIVA_PLATFORM_EXPORT QVariant fromData(const QByteArray& bytes, QString* error = nullptr);
SENTIVA_PLATFORM_EXPORT QByteArray toXml(const QVariant& value);

// Reads a file; an invalid QVariant and the reason when it is missing, a folder or malformed.
SENTIVA_PLATFORM_EXPORT QVariant readFile(const QString& path, QString* error = nullptr);
// Writes atomically as XML, readable and writable by its owner only.
SENTIVA_PLATFORM_EXPORT bool writeFile(const QString& path, const QVariant& value, QString* error = nullptr);

} // namespace Platform::PropertyList
