#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The document a JSON export hands to the file exporter: the report's text, kept as the UTF-8
// bytes the file gets, so that a large report is written as it came, never converted twice.
class JsonDocument {
public:
    JsonDocument() = default;
    explicit JsonDocument(const QString& text) : m_utf8(text.toUtf8()) {}

    // What it reads and writes: JSON only.
    static QStringList readableContentTypes() { return {QStringLiteral("orvane.json")}; }
    static QStringList writableContentTypes() { return readableContentTypes(); }

    // A document read from a file's regular contents; none gives the empty text. Invalid UTF-8
    // is repaired (replacement characters), never rejected.
    static JsonDocument read(const std::optional<QByteArray>& regularFileContents);
    // The text of bytes that are valid UTF-8; none otherwise.
    static std::optional<QString> decode(const QByteArray& bytes);
    // A document of bytes that are valid UTF-8, kept as they are; none otherwise.
    static std::optional<JsonDocument> checked(const QByteArray& bytes);

    QString text() const { return QString::fromUtf8(m_utf8); }
    // The file's contents: the UTF-8 bytes of the text.
    const QByteArray& fileContents() const { return m_utf8; }

private:
    QByteArray m_utf8;
};
