#pragma once

#include "Platform/ContactStore.h"

#include <QString>

#include <optional>

// The simulated phone-number parser: a small table of countries with their calling code, trunk
// prefix, length of national numbers and digit groups. Deterministic: the same text in the same
// country always gives the same number and the same formatted text.
namespace Simulated::PhoneNumbers {

// The country of the text's international calling code ("+44 …"), else the device's own region;
// none when there is neither.
std::optional<QString> bestGuessCountryCode(const QString& text, const QString& deviceRegion);
// The number the text spells in that country: digits with spaces, dashes, dots and parentheses
// between them, "+" and a calling code in front for an international number. None when the text
// holds anything else, the country is not in the table or the length does not fit.
std::optional<Platform::PhoneNumber> parse(const QString& text, const QString& countryCode);
// The display form (Platform::ContactStore::kDisplayStyle): the national form with the digits
// grouped for a number of the device's region ("(415) 555-0132", "020 7946 0958"), the
// international one for the others ("+44 20 7946 0958"). None for another style.
std::optional<QString> format(const Platform::PhoneNumber& number, int style, const QString& deviceRegion);

// What two texts that spell the same number have in common: the number when the text can be
// read in the device's region, else its digits.
QString matchKey(const QString& text, const QString& deviceRegion);

} // namespace Simulated::PhoneNumbers
