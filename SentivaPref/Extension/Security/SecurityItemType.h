#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// The rows of the security section, also the navigation value that opens a row's page.
namespace SecurityItemTypes {
Q_NAMESPACE
enum class SecurityItemType { ostrem, inputAccessories, bastraMode, ferrolet };
Q_ENUM_NS(SecurityItemType)
} // namespace SecurityItemTypes

using SecurityItemType = SecurityItemTypes::SecurityItemType;

// "Ostrem", "InputAccessories", "BastraMode", "Ferrolet".
QString rawValue(SecurityItemType type);
// No value for any other string.
std::optional<SecurityItemType> securityItemType(const QString& rawValue);
// The settings extension a row stands for: only ferrolet has one.
std::optional<QString> extensionIdentifier(SecurityItemType type);
