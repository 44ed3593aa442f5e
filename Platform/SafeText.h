#pragma once

#include "Platform/PlatformExport.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text that comes from outside (arguments, files, other processes) on its way into identifiers,
// one-line outputs and log lines.
namespace Platform::SafeText {

// The longest identifier or name accepted, in UTF-8 bytes (a path's limit on the platform).
inline constexpr qsizetype kMaxIdentifierBytes = 4096;

// Whether the bytes are well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF. Decoding anything else would turn different
// byte strings into the same text.
SENTIVA_PLATFORM_EXPORT bool isWellFormedUtf8(QByteArrayView bytes);

// Whether the text can be an identifier or a name (a bundle identifier, a path, a user name, a
// notification name): not empty, well-formed (no lone surrogate), no control character and no
// line or paragraph separator, at most kMaxIdentifierBytes long. When it cannot and `error` is
// given, *error says why, naming the value as `what` (e.g. "bundle identifier").
SENTIVA_PLATFORM_EXPORT bool isValidIdentifier(QStringView text, QStringView what = u"identifier", QString* error = nullptr);

// The text on one line, read back unambiguously: a backslash is doubled, a tab, line feed and
// carriage return become \t, \n and \r, and every other control character, line or paragraph
// separator or lone surrogate becomes \u{hex}. Text without any of them comes back unchanged.
SENTIVA_PLATFORM_EXPORT QString escaped(QStringView text);

// A message on one line: the text itself when nothing in it breaks a line, else escaped(text).
// (A message that quotes values already escaped stays readable.)
SENTIVA_PLATFORM_EXPORT QString oneLine(QStringView text);

// The text as a quoted, escaped excerpt for a message: at most 80 characters of it, then "…".
SENTIVA_PLATFORM_EXPORT QString quoted(QStringView text);

} // namespace Platform::SafeText
