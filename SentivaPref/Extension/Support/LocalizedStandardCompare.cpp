/*
 * Cuts both names into runs of digits and non-digits and compares them pair by pair; the first
 * pair that differs decides. For "Item 2" and "item 10", the text runs are equal under case
 * folding, then 2 against 10 gives -1.
 */
#include "LocalizedStandardCompare.h"

#include <QCollator>

namespace {

// The next run of digits or of non-digits, starting at pos.
QStringView nextRun(const QString& text, qsizetype& pos)
{
    const qsizetype start = pos;
    const bool digits = text.at(pos).isDigit();
    while (pos < text.size() && text.at(pos).isDigit() == digits)
        ++pos;
    return QStringView(text).mid(start, pos - start);
}

int compareNumbers(QStringView a, QStringView b)
{
    // Leading zeros do not count, but one digit stays: "007" becomes "7" and "000" becomes "0".
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    // Without leading zeros the longer number is larger, so numbers of any length compare without
    // overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int localizedStandardCompare(const QString& a, const QString& b)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool aDigits = a.at(i).isDigit();
        const bool bDigits = b.at(j).isDigit();
        const QStringView runA = nextRun(a, i);
        const QStringView runB = nextRun(b, j);
        int result = 0;
        if (aDigits && bDigits)
            result = compareNumbers(runA, runB);
        else
            result = collator.compare(runA.toString().toCaseFolded(), runB.toString().toCaseFolded());
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
    // All shared runs were equal, so the name with text left sorts later.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
