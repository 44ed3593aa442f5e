#include "DeviceNameOrder.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace DeviceNameOrder {

QList<uint> key(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

bool less(const QString& a, const QString& b)
{
    // Code units would put U+E000…U+FFFF after the supplementary planes; code points do not.
    const QList<uint> left = key(a);
    const QList<uint> right = key(b);
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

} // namespace DeviceNameOrder

QString longDateText(const QDateTime& date)
{
    // The locale's long format names the weekday as well; the long date style does not.
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("^\\s*dddd[\\s,.]*|[\\s,.]*dddd\\s*$"));
    format.remove(weekday);
    return locale.toString(date.toLocalTime().date(), format.trimmed());
}
