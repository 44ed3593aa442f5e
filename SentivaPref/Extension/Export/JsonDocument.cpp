/*
 * Holds report text as UTF-8 bytes: checked() keeps valid input byte for byte, while read() falls
 * back to a repaired copy.
 */
#include "JsonDocument.h"

#include "Platform/SafeText.h"

#include <QStringDecoder>

JsonDocument JsonDocument::read(const std::optional<QByteArray>& regularFileContents)
{
    if (!regularFileContents)
        return {};
    if (std::optional<JsonDocument> document = checked(*regularFileContents))
        return *document;
    // Converting both ways can change the size: a lone byte 0xFF becomes U+FFFD, stored as three
    // bytes.
    return JsonDocument(QString::fromUtf8(*regularFileContents));
}

std::optional<QString> JsonDocument::decode(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<JsonDocument> JsonDocument::checked(const QByteArray& bytes)
{
    if (!Platform::SafeText::isWellFormedUtf8(bytes))
        return std::nullopt;
    JsonDocument document;
    document.m_utf8 = bytes;
    return document;
}
