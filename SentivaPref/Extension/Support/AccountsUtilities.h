#pragma once

#include "Platform/CloudAccounts.h"

#include <QList>
#include <QString>

#include <optional>

// The program's look-ups in the platform's shared account store. Each waits for the store's
// answer: call them off the GUI thread. Errors are logged and give none.
namespace AccountsUtilities {

// The process's account store.
Platform::AccountStore& sharedStore();
// The account type of the maker's cloud account.
std::optional<Platform::AccountType> orvaneAccountType();
std::optional<Platform::AccountType> accountType(const QString& identifier);
// The accounts of the type; none without a type (logged under the caller's name) or on error.
std::optional<QList<Platform::Account>> accountForType(const std::optional<Platform::AccountType>& type,
                                                       const char* caller);
// The first cloud account whose property "primaryAccount" is true, or none.
std::optional<Platform::Account> nimbraAccount();

} // namespace AccountsUtilities
