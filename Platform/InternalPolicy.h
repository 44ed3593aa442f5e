#pragma once

#include "DeviceFacts.h"

#include <QString>

namespace Platform {

// Whether the device allows internal security policies for the identifier: the device fact
// "InternalPolicies" names it (one identifier, or a list of them).
inline bool allowsInternalSecurityPolicies(const DeviceFacts& facts, const QString& identifier)
{
    const QVariant value = facts.fact(QStringLiteral("InternalPolicies"));
    if (value.typeId() == QMetaType::QString)
        return value.toString() == identifier;
    return value.toStringList().contains(identifier);
}

} // namespace Platform
