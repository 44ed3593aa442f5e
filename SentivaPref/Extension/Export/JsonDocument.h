#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The document a JSON export hands to the file exporter: the report's text.
struct JsonDocument {
    QString text;

    // What it reads and writes: JSON only.
    static QStringList readableContentTypes() { return {QStringLiteral("orvane.json")}; }
    static QStringList writableContentTypes() { return readableContentTypes(); }

    // A document read from a file's regular contents; none gives the empty text. Invalid UTF-8
    // is repaired (replacement characters), never rejected.
    static JsonDocument read(const std::optional<QByteArray>& regularFileContents);
    // The text of bytes that are valid UTF-8; none otherwise.
    static std::optional<QString> decode(const QByteArray& bytes);
    // The file's contents: the UTF-8 bytes of the text.
    QByteArray fileContents() const { return text.toUtf8(); }
};
