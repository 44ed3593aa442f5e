/*
 * Tests a field's whole text on each edit against a length limit, a ban on line feeds and an
 * optional set of UTF-16 ranges. The factories choose limit and set, which stay fixed after
 * construction; validate() passes the text to isPartialTextValid() and turns the answer into a
 * validator state.
 */
#include "SecurityAccountFormatter.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <algorithm>

bool SecurityAccountFormatter::CharacterSet::contains(char16_t character) const
{
    return std::any_of(m_ranges.cbegin(), m_ranges.cend(), [character](const auto& range) {
        return range.first <= character && character <= range.second;
    });
}

SecurityAccountFormatter::SecurityAccountFormatter(qint64 maxLength, QObject* parent)
    : SecurityAccountFormatter(std::nullopt, maxLength, parent)
{
}

SecurityAccountFormatter::SecurityAccountFormatter(std::optional<CharacterSet> characterSet, qint64 maxLength,
                                                   QObject* parent)
    : QValidator(parent), m_characterSet(std::move(characterSet)), m_maxLength(maxLength)
{
}

SecurityAccountFormatter* SecurityAccountFormatter::maxLengthFormatter(qint64 n, QObject* parent)
{
    return new SecurityAccountFormatter(n, parent);
}

SecurityAccountFormatter* SecurityAccountFormatter::unixNameFormatter(QObject* parent)
{
    const CharacterSet unixName({{u'a', u'z'}, {u'A', u'Z'}, {u'0', u'9'}, {u'_', u'_'}, {u'-', u'-'}, {u'.', u'.'}});
    return new SecurityAccountFormatter(unixName, 83, parent);
}

SecurityAccountFormatter* SecurityAccountFormatter::passwordFormatter(QObject* parent)
{
    return new SecurityAccountFormatter(255, parent);
}

SecurityAccountFormatter::CharacterSet SecurityAccountFormatter::asciiSet()
{
    return CharacterSet({{u'\x20', u'\x7e'}, {u'\x80', u'\xfe'}, {u'\u2022', u'\u2022'}});
}

SecurityAccountFormatter::CharacterSet SecurityAccountFormatter::hexSet()
{
    return CharacterSet({{u'0', u'9'}, {u'a', u'f'}, {u'A', u'F'}});
}

bool SecurityAccountFormatter::isPartialTextValid(const QString& text) const
{
    // The size counts UTF-16 code units, so an emoji outside the basic plane uses two: a limit of
    // 128 holds 64 of them.
    if (text.size() > m_maxLength || text.contains(u'\n'))
        return false;
    if (!m_characterSet)
        return true;
    // Empty text passes, so a field can be cleared. Surrogate halves are tested one by one, and
    // none of the sets built here contains them.
    return std::all_of(text.cbegin(), text.cend(), [this](QChar c) { return m_characterSet->contains(c.unicode()); });
}

QValidator::State SecurityAccountFormatter::validate(QString& input, int&) const
{
    // Intermediate is never returned: empty text is already Acceptable, so a caller that needs a
    // value must check for it separately.
    if (isPartialTextValid(input))
        return Acceptable;
    Platform::workspace().beep();
    return Invalid;
}
