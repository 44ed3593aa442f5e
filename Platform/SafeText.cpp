#include "SafeText.h"

#include <cstring>

namespace Platform::SafeText {

namespace {

bool isContinuation(uchar byte, uchar low = 0x80, uchar high = 0xBF)
{
    return byte >= low && byte <= high;
}

// Characters that end or break a line, or that a terminal acts on.
bool breaksLine(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Walks the text by character; `visit(position, length, unsafe)` sees each character (a
// surrogate pair is one, a lone surrogate is unsafe).
template <typename Visit>
void forEachCharacter(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(i, 2, false);
            ++i;
        } else {
            visit(i, 1, c.isSurrogate() || breaksLine(c.unicode()));
        }
    }
}

bool holdsUnsafe(QStringView text)
{
    bool unsafe = false;
    forEachCharacter(text, [&](qsizetype, qsizetype, bool bad) { unsafe |= bad; });
    return unsafe;
}

} // namespace

bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const uchar lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The allowed range of the second byte depends on the lead byte (RFC 3629, section 4).
        qsizetype length = 0;
        uchar low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;  // no overlong forms
            else if (lead == 0xED)
                high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        if (end - p < length || !isContinuation(p[1], low, high))
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if (!isContinuation(p[i]))
                return false;
        }
        p += length;
    }
    return true;
}

bool isValidIdentifier(QStringView text, QStringView what, QString* error)
{
    QString problem;
    if (text.isEmpty()) {
        problem = QStringLiteral("the %1 cannot be empty").arg(what);
    } else {
        if (holdsUnsafe(text))
            problem = QStringLiteral("the %1 %2 holds a control character or is not well-formed text")
                          .arg(what, quoted(text));
        else if (text.toUtf8().size() > kMaxIdentifierBytes)
            problem = QStringLiteral("the %1 %2 is longer than %3 bytes").arg(what, quoted(text)).arg(kMaxIdentifierBytes);
    }
    if (problem.isEmpty())
        return true;
    if (error)
        *error = problem;
    return false;
}

QString escaped(QStringView text)
{
    // Runs of characters that stay as they are are copied whole; most texts are one such run.
    QString out;
    bool changed = false;
    qsizetype kept = 0;  // where the run not written yet starts
    forEachCharacter(text, [&](qsizetype i, qsizetype length, bool unsafe) {
        const char16_t c = text.at(i).unicode();
        if (!unsafe && c != u'\\')
            return;
        if (!changed) {
            changed = true;
            out.reserve(text.size() + 8);
        }
        out += text.sliced(kept, i - kept);
        kept = i + length;
        if (!unsafe) {
            out += QStringLiteral("\\\\");
            return;
        }
        switch (c) {
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += QStringLiteral("\\u{%1}").arg(uint(c), 0, 16);
        }
    });
    if (!changed)
        return text.toString();
    out += text.sliced(kept);
    return out;
}

QString oneLine(QStringView text)
{
    return holdsUnsafe(text) ? escaped(text) : text.toString();
}

QString quoted(QStringView text)
{
    constexpr qsizetype kExcerpt = 80;
    QString shown = escaped(text.left(kExcerpt));
    if (text.size() > kExcerpt)
        shown += QChar(0x2026);
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

} // namespace Platform::SafeText
