#pragma once

#include <QMap>
#include <QStringList>
#include <QVariant>

#include <utility>

// How the log lines print values: a text in double quotes, a list as ["a", "b"] and a map as
// {"key": value, …} ({} when empty), in the map's order. Inside a quoted text, quotes,
// backslashes and whatever would break the line are escaped: values come from stores and
// other processes.
namespace LogFormat {

QString quoted(QStringView text);
QString list(const QStringList& texts);
// Entries whose values are printed already.
QString map(const QList<std::pair<QString, QString>>& entries);
QString map(const QMap<QString, bool>& values);
QString map(const QVariantMap& values);
// A value of a store: a text quoted, a Boolean or number as it is, a list or map as above,
// nothing as nil.
QString value(const QVariant& value);

} // namespace LogFormat
