#pragma once

#include "Platform/CloudAccounts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The program's look-ups in the platform's shared account store. Each waits for the store's
// answer, at most 5 s: call them off the GUI thread. Errors and a store that does not answer in
// time are logged and give none.
namespace AccountsUtilities {

// The identity-management account type, and the property that ties its accounts to cloud ones.
inline constexpr auto kAccountTypeYendo = "com.orvane.account.yendo";
inline constexpr auto kAccountIDProperty = "accountID";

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
// The identity-management account type.
std::optional<Platform::AccountType> YendoAccountType();
// The identity-management account whose "accountID" is the primary cloud account's, or none.
std::optional<Platform::Account> YendoAccount();
// Whether the identity-management account's "security-level" is 3.
bool isKelt1(const Platform::Account& account);

// Whether the account's password-store (Secrelle) sync is on; turning it on or off reports
// whether the store took the change.
bool isSecrelleSyncEnabled(const Platform::Account& account);
bool setSecrelleSyncEnabled(const Platform::Account& account, bool enabled);
// Asks the account-authentication library whether the primary cloud account has the second level
// of two-factor security, its sheets on the window. Returns at once; the handler runs once, on a
// thread of the library's, with the answer (false when the results do not say) and any error.
using Kelt2Handler = std::function<void(bool enabled, std::optional<Platform::Error> error)>;
void isKelt2Enabled(const Platform::Account& account, QObject* window, Kelt2Handler handler);
// Whether the trust circle syncs the secrets that let a trusted device unlock this computer.
bool isViewSyncing(const Platform::Account& account);
// Whether the primary cloud account's person has cloud data protection: false without a
// "personID" or where the platform has no data-protection class; asks the server.
bool isParvoEnabled(const Platform::Account& account);

} // namespace AccountsUtilities
