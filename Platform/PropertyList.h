#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Platform::PropertyList {

// Property lists (XML or binary) as QVariant trees: dictionaries are QVariantMap, arrays
// QVariantList, strings QString, integers qint64, reals double, dates QDateTime, data QByteArray.
QVariant fromData(const QByteArray& bytes, QString* error = nullptr);
QByteArray toXml(const QVariant& value);

// Reads a file; an invalid QVariant and the reason when it is missing or malformed.
QVariant readFile(const QString& path, QString* error = nullptr);
// Writes atomically as XML.
bool writeFile(const QString& path, const QVariant& value, QString* error = nullptr);

} // namespace Platform::PropertyList
