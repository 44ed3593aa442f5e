/*
 * Reads phone numbers from text and writes them back for display, using a fixed table of countries
 * and no state between calls. Parsing first reduces the text to its digits and a flag for a
 * leading "+". With the flag, the calling code picks the country; without it, the caller's country
 * does, and a trunk prefix is dropped. Formatting goes the other way, from a national number
 * without its trunk prefix to grouped digits. Matching guesses the country and then parses, so
 * that different spellings of a number meet in one key.
 */
#include "SimulatedPhoneNumbers.h"

#include <array>

namespace Simulated::PhoneNumbers {

namespace {

// Lengths and groups count the digits left once the calling code and trunk prefix are gone. Unused
// places in groups are zero, which grouped() takes as the end of the list. No calling code in the
// table may begin another, as callingCodeOf() stops at the shortest match.
struct Country {
    const char* region;
    const char* callingCode;
    const char* trunkPrefix;  // dialled before a national number inside the country
    int minLength;            // of the national number
    int maxLength;
    std::array<int, 5> groups;  // digit groups of the national number; the last one takes the rest
    bool northAmerican;         // "(415) 555-0132"
};

// One country per calling code is the first in the table: "+1" reads as the United States.
constexpr Country kCountries[] = {
    {"US", "1", "1", 10, 10, {3, 3, 4}, true},
    {"CA", "1", "1", 10, 10, {3, 3, 4}, true},
    {"GB", "44", "0", 10, 10, {2, 4, 4}, false},
    {"FR", "33", "0", 9, 9, {1, 2, 2, 2, 2}, false},
    {"DE", "49", "0", 10, 11, {3, 8}, false},
    {"AU", "61", "0", 9, 9, {1, 4, 4}, false},
    {"KH", "855", "0", 8, 9, {2, 3, 4}, false},
};

const Country* countryOfRegion(const QString& region)
{
    for (const Country& country : kCountries)
        if (region == QLatin1String(country.region))
            return &country;
    return nullptr;
}

const Country* countryOfCallingCode(QStringView code)
{
    for (const Country& country : kCountries)
        if (code == QLatin1String(country.callingCode))
            return &country;
    return nullptr;
}

bool fits(const Country& country, qsizetype length)
{
    return length >= country.minLength && length <= country.maxLength;
}

// The digits of a number text and whether it is written in international form; none when the
// text holds anything but digits, separators and one leading "+".
struct Digits {
    QString digits;
    bool international = false;
};
std::optional<Digits> digitsOf(const QString& text)
{
    Digits result;
    result.digits.reserve(text.size());
    // Digits are compared as ASCII, so those of other scripts make the text unreadable. A "+" may
    // follow a separator but not a digit: "(+44) 20" is read, "44+20" is not.
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result.digits.append(c);
        else if (c == QLatin1Char('+') && result.digits.isEmpty() && !result.international)
            result.international = true;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('(')
                 && c != QLatin1Char(')'))
            return std::nullopt;
    }
    if (result.digits.isEmpty())
        return std::nullopt;
    return result;
}

// The country whose calling code starts the digits, and the length of that code.
std::pair<const Country*, qsizetype> callingCodeOf(const QString& digits)
{
    // Tries one, two, then three digits, and leaves at least one for the national number: "4420"
    // finds nothing at "4" and GB at "44", while a bare "44" has no match.
    for (qsizetype length = 1; length <= 3 && length < digits.size(); ++length) {
        if (const Country* country = countryOfCallingCode(QStringView(digits).left(length)))
            return {country, length};
    }
    return {nullptr, 0};
}

// The national number with its digit groups apart.
QString grouped(const Country& country, const QString& national, QChar separator)
{
    QString text;
    text.reserve(national.size() + 5);
    qsizetype at = 0;
    for (std::size_t i = 0; i < country.groups.size() && at < national.size(); ++i) {
        // The group before the first zero, or the fifth, takes all that remains: a DE number of 10
        // digits splits into 3 and 7, one of 11 into 3 and 8. The size test comes first to keep
        // groups[i + 1] in range.
        const bool last = i + 1 == country.groups.size() || country.groups[i + 1] == 0;
        const qsizetype length = last ? national.size() - at : country.groups[i];
        if (i > 0)
            text += separator;
        text += QStringView(national).mid(at, length);
        at += length;
    }
    return text;
}

} // namespace

std::optional<QString> bestGuessCountryCode(const QString& text, const QString& deviceRegion)
{
    const std::optional<Digits> digits = digitsOf(text);
    if (digits && digits->international) {
        if (const Country* country = callingCodeOf(digits->digits).first)
            return QString::fromLatin1(country->region);
        // An unknown calling code must not fall back to the device's region, which would claim a
        // foreign number.
        return std::nullopt;
    }
    if (deviceRegion.isEmpty())
        return std::nullopt;
    // Text that is no phone number gets here too; parse() is what turns it down.
    return deviceRegion;
}

std::optional<Platform::PhoneNumber> parse(const QString& text, const QString& countryCode)
{
    const std::optional<Digits> digits = digitsOf(text);
    if (!digits)
        return std::nullopt;
    if (digits->international) {
        const auto [country, codeLength] = callingCodeOf(digits->digits);
        // The calling code does not count towards the length: "+44 20 7946 0958" has 12 digits,
        // and the 10 after the code fit GB.
        if (!country || !fits(*country, digits->digits.size() - codeLength))
            return std::nullopt;
        return Platform::PhoneNumber{QString::fromLatin1(country->region), digits->digits.mid(codeLength)};
    }
    const Country* country = countryOfRegion(countryCode);
    if (!country)
        return std::nullopt;
    const QLatin1String trunk(country->trunkPrefix);
    QString national = digits->digits;
    // The prefix goes only when the rest has a fitting length. In GB "020 7946 0958" has 11 digits
    // and becomes "2079460958"; ten digits starting with "0" would stay whole, as nine do not fit.
    if (national.startsWith(trunk) && fits(*country, national.size() - trunk.size()))
        national.remove(0, trunk.size());
    if (!fits(*country, national.size()))
        return std::nullopt;
    return Platform::PhoneNumber{QString::fromLatin1(country->region), national};
}

std::optional<QString> format(const Platform::PhoneNumber& number, int style, const QString& deviceRegion)
{
    const Country* country = countryOfRegion(number.countryCode);
    if (style != Platform::ContactStore::kDisplayStyle || !country || !fits(*country, number.nationalNumber.size()))
        return std::nullopt;
    // Regions are compared, not calling codes, so a CA number on a US device still gets "+1" in
    // front.
    if (number.countryCode != deviceRegion) {
        return QLatin1Char('+') + QLatin1String(country->callingCode) + QLatin1Char(' ')
               + grouped(*country, number.nationalNumber, country->northAmerican ? u'-' : u' ');
    }
    if (country->northAmerican) {
        const QString& digits = number.nationalNumber;
        QString text;
        text.reserve(digits.size() + 4);
        text += QLatin1Char('(');
        text += QStringView(digits).left(3);
        text += QLatin1String(") ");
        text += QStringView(digits).mid(3, 3);
        text += QLatin1Char('-');
        text += QStringView(digits).mid(6);
        return text;
    }
    // The prefix joins the first group: FR "123456789" becomes "01 23 45 67 89".
    return QLatin1String(country->trunkPrefix) + grouped(*country, number.nationalNumber, u' ');
}

QString matchKey(const QString& text, const QString& deviceRegion)
{
    // On a US device "+1 415 555 0132" and "(415) 555-0132" both give "US:4155550132".
    if (const std::optional<QString> country = bestGuessCountryCode(text, deviceRegion)) {
        if (const std::optional<Platform::PhoneNumber> number = parse(text, *country))
            return number->countryCode + QLatin1Char(':') + number->nationalNumber;
    }
    // A key made here has no colon, so it cannot equal that of a parsed number; text without
    // digits gives an empty key.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

} // namespace Simulated::PhoneNumbers
