#pragma once

#include <QMap>
#include <QStringList>

// How the extension log lines print lists and maps: ["a", "b"] and ["key": true], with quotes
// and backslashes inside a text escaped.
namespace SystemExtensionsLogFormat {

QString quoted(const QString& text);
QString list(const QStringList& texts);
QString map(const QMap<QString, bool>& values);

} // namespace SystemExtensionsLogFormat
