/*
 * Renders stored values as one-line text for the log. value picks the form by the variant's type
 * and calls map or list for containers, while map calls value for each entry, so nested containers
 * are printed to their full depth. Texts and keys pass through quoted.
 */
#include "LogFormat.h"

#include "Platform/SafeText.h"

namespace LogFormat {

QString quoted(QStringView text)
{
    QString escaped = Platform::SafeText::escaped(text);  // backslashes doubled, breaks escaped
    // Quotes come after the backslashes are doubled; the other way round, the backslash added here
    // would be doubled too. A text a"b prints as "a\"b".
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

// Only the keys are quoted here. The values go in untouched, so a caller must have escaped them
// already.
QString map(const QList<std::pair<QString, QString>>& entries)
{
    QStringList items;
    items.reserve(entries.size());
    for (const auto& [key, printed] : entries)
        items.append(quoted(key) + QLatin1String(": ") + printed);
    return QLatin1Char('{') + items.join(QLatin1String(", ")) + QLatin1Char('}');
}

// QMap iterates in key order, so equal maps print the same line.
QString map(const QMap<QString, bool>& values)
{
    QList<std::pair<QString, QString>> entries;
    entries.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.append({it.key(), it.value() ? QStringLiteral("true") : QStringLiteral("false")});
    return map(entries);
}

QString map(const QVariantMap& values)
{
    QList<std::pair<QString, QString>> entries;
    entries.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.append({it.key(), value(it.value())});
    return map(entries);
}

QString value(const QVariant& value)
{
    // Each kind read as what its type says it is.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("nil");
    case QMetaType::QString:
        return quoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantMap:
        return map(value.toMap());
    case QMetaType::QVariantList: {
        QStringList items;
        // Qualified because the parameter is also called value and hides the function.
        for (const QVariant& item : value.toList())
            items.append(LogFormat::value(item));
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case QMetaType::QStringList:
        return list(value.toStringList());
    // No quotes are added, which sets a number 5 apart from a text "5". A type that QVariant
    // cannot turn into a string prints as nothing.
    default:
        // Numbers, dates and data print as their text, escaped as a text from outside is.
        return Platform::SafeText::escaped(value.toString());
    }
}

} // namespace LogFormat
