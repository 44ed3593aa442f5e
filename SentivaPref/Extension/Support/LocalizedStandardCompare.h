#pragma once

#include <QString>

// Compares names as lists show them: case-insensitive, in the user's locale, with runs of
// digits compared by their numeric value ("Item 2" before "item 10"). Negative, zero or positive.
int localizedStandardCompare(const QString& a, const QString& b);
