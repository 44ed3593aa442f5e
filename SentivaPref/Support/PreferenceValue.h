#pragma once

#include <QVariant>

#include <optional>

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
