#pragma once

#include <QString>
#include <QStringList>

// Fills the placeholders of a text: "%1" … "%9" by position, and printf-style "%@", "%lld",
// "%llu", "%ld", "%lu" and "%d" in order of appearance (a key without a catalogue text is its own format).
// "%%" stays a single "%". Placeholders without an argument are left as they are.
QString fillPlaceholders(const QString& format, const QStringList& arguments);
// A count as every row shows it: the locale's digits and grouping ("16,000").
QString formattedCount(qint64 count);
// The catalogue text of a key, filled with the arguments.
QString localizedFormat(const QString& key, const QStringList& arguments);
