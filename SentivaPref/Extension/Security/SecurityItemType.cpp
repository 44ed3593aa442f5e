/*
 * Ties each security row to its text name and to the extension behind it. The look-up by name runs
 * rawValue over a list of the rows, so each name is spelled once.
 */
#include "SecurityItemType.h"

QString rawValue(SecurityItemType type)
{
    switch (type) {
    case SecurityItemType::ostrem: return QStringLiteral("Ostrem");
    case SecurityItemType::inputAccessories: return QStringLiteral("InputAccessories");
    case SecurityItemType::bastraMode: return QStringLiteral("BastraMode");
    case SecurityItemType::ferrolet: return QStringLiteral("Ferrolet");
    }
    return {};
}

std::optional<SecurityItemType> securityItemType(const QString& raw)
{
    // A new row belongs in this list as well as in the switch, or its name is not found.
    for (auto type : {SecurityItemType::ostrem, SecurityItemType::inputAccessories, SecurityItemType::bastraMode,
                      SecurityItemType::ferrolet}) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

std::optional<QString> extensionIdentifier(SecurityItemType type)
{
    if (type == SecurityItemType::ferrolet)
        return QStringLiteral("com.orvane.Ferrolet-Settings.extension");
    return std::nullopt;
}
