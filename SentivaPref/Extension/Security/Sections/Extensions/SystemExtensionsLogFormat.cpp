/*
 * Turns texts, lists and maps into one-line log text, with list() and map() passing every text
 * through quoted().
 */
#include "SystemExtensionsLogFormat.h"

namespace SystemExtensionsLogFormat {

QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes go first; otherwise the ones added before quotes would be doubled, turning a"b
    // into a\\"b instead of a\"b.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString list(const QStringList& texts)
{
    QStringList items;
    items.reserve(texts.size());
    for (const QString& text : texts)
        items.append(quoted(text));
    return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString map(const QMap<QString, bool>& values)
{
    // Keeps an empty map distinct from an empty list, which prints as [].
    if (values.isEmpty())
        return QStringLiteral("[:]");
    QStringList items;
    items.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        items.append(quoted(it.key()) + QLatin1String(": ") + (it.value() ? QLatin1String("true") : QLatin1String("false")));
    return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace SystemExtensionsLogFormat
