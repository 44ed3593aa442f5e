#pragma once

#include "Platform/PlatformError.h"

#include <QString>
#include <QVariant>

#include <optional>

// Small helpers the Advanced sheet's setting models share.
namespace SettingValues {

// Whether a stored value is a number (a Boolean is not).
inline bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A flag as the log lines write it.
inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The line a refused authorization logs; an answer without an authorization and without an error
// counts as refused.
inline QString authenticationErrorLine(const std::optional<Platform::Error>& error)
{
    return QStringLiteral("Authentication error: ")
           + (error ? error->description() : QStringLiteral("no authorization was given"));
}

} // namespace SettingValues
