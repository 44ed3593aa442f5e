#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <optional>

// The pane's one typed read of a stored setting (a preference value, a state the platform keeps):
// a value of another kind than the setting holds is never converted ("no" is no Boolean true, a
// text no number); it reads as missing, so the caller's default applies.

// A preference value stored as a number (a Boolean is one too), read as a Boolean: nonzero is
// true. Nothing when the value is missing or of another type.
inline std::optional<bool> booleanFromNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return std::nullopt;
    }
}

// A whole number (a real without a fraction counts); nothing for any other value.
inline std::optional<qint64> storedInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 9.0e15)
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

inline std::optional<QString> storedText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
}

inline std::optional<QVariantMap> storedDictionary(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? std::optional(value.toMap()) : std::nullopt;
}

inline std::optional<QVariantList> storedList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList ? std::optional(value.toList()) : std::nullopt;
}
