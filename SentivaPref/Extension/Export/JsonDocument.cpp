#include "JsonDocument.h"

#include <QStringDecoder>

JsonDocument JsonDocument::read(const std::optional<QByteArray>& regularFileContents)
{
    if (!regularFileContents)
        return {};
    return {QString::fromUtf8(*regularFileContents)};
}

std::optional<QString> JsonDocument::decode(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
