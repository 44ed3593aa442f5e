/*
 * Fills texts in a single pass from left to right, so a placeholder inside an inserted argument is
 * not expanded. localizedFormat looks the text up first and then fills it the same way.
 */
#include "LocalizedFormat.h"

#include "Localization.h"

#include <QLocale>

QString fillPlaceholders(const QString& format, const QStringList& arguments)
{
    QString result;
    result.reserve(format.size() + 16 * arguments.size());
    qsizetype next = 0;  // the next argument of an ordered placeholder
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= format.size()) {
            result.append(c);
            continue;
        }
        const QStringView rest = QStringView(format).mid(i + 1);
        if (rest.startsWith(u'%')) {
            result.append(u'%');
            i += 1;
            continue;
        }
        // Only one digit is read: "%12" is argument 1 followed by a "2". Positional placeholders
        // leave next alone, so "%1 %@" with a and b gives "a a". With two arguments "%3" falls
        // through, and its "%" is kept as text.
        if (rest.at(0).isDigit() && rest.at(0) != u'0') {
            const qsizetype index = rest.at(0).digitValue() - 1;
            if (index < arguments.size()) {
                result.append(arguments.at(index));
                i += 1;
                continue;
            }
        }
        qsizetype length = 0;
        for (const auto* conversion : {u"@", u"llu", u"lld", u"lu", u"ld", u"d"}) {
            if (rest.startsWith(QStringView(conversion))) {
                length = QStringView(conversion).size();
                break;
            }
        }
        // Once the arguments run out the "%" is copied below, and the following turns copy the
        // rest of the placeholder.
        if (length > 0 && next < arguments.size()) {
            result.append(arguments.at(next++));
            i += length;
            continue;
        }
        result.append(c);
    }
    return result;
}

QString formattedCount(qint64 count)
{
    return QLocale().toString(count);
}

QString localizedFormat(const QString& key, const QStringList& arguments)
{
    return fillPlaceholders(localized(key), arguments);
}
