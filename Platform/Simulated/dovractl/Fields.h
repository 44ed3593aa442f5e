#pragma once

#include "Verbs.h"

#include <QStringList>

namespace Dovractl {

// One field of a tab-separated output line, written so that no value can add a field or a
// line: a backslash, a tab, a line break or another control character is printed as an escape
// ("\\", "\t", "\n", "\r", "\u001b").
inline QString field(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c.category() == QChar::Other_Control)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

// A list as one field: the items comma-separated, a comma inside an item escaped as "\,".
inline QString listField(const QStringList& items)
{
    QStringList escaped;
    escaped.reserve(items.size());
    for (const QString& item : items)
        escaped.append(field(item).replace(QLatin1Char(','), QLatin1String("\\,")));
    return escaped.join(QLatin1Char(','));
}

// Prints one line of fields, each already made by field() or listField(), tab-separated.
inline void printFields(const QStringList& fields)
{
    print(fields.join(QLatin1Char('\t')));
}

} // namespace Dovractl
