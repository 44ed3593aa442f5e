/*
 * Finds the primary cloud account in two steps: the account type is looked up by its identifier,
 * then the accounts of that type are searched. Each step logs an error or a missing value and
 * passes on what it has, so nimbraAccount gives none whether the type, the list or a primary
 * account was lacking.
 */
#include "AccountsUtilities.h"

#include "Logging.h"
#include "Platform/Platform.h"

namespace AccountsUtilities {

Platform::AccountStore& sharedStore()
{
    return Platform::accountStore();
}

std::optional<Platform::AccountType> orvaneAccountType()
{
    return accountType(QString::fromLatin1(Platform::kAccountTypeNimbra));
}

std::optional<Platform::AccountType> accountType(const QString& identifier)
{
    const Platform::AccountStore::Answer<Platform::AccountType> answer = sharedStore().accountTypeWithIdentifier(identifier);
    if (answer.error)
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : account type lookup returned error: %2").arg(QLatin1String(__func__), answer.error->description());
    else if (!answer.value)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : accountTypeWithIdentifier retured nil").arg(QLatin1String(__func__));
    return answer.value;
}

std::optional<QList<Platform::Account>> accountForType(const std::optional<Platform::AccountType>& type, const char* caller)
{
    // Without a type the store is not asked. This line is logged under the caller's name, such as
    // nimbraAccount, while the later ones carry this function's own.
    if (!type) {
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : the account type query returned no account type").arg(QLatin1String(caller));
        return std::nullopt;
    }
    const Platform::AccountStore::Answer<QList<Platform::Account>> answer = sharedStore().accountsWithAccountType(*type);
    if (answer.error)
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : accounts of type returned error: %2").arg(QLatin1String(__func__), answer.error->description());
    else if (!answer.value)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : accounts of type retured nil").arg(QLatin1String(__func__));
    return answer.value;
}

std::optional<Platform::Account> nimbraAccount()
{
    const std::optional<QList<Platform::Account>> accounts = accountForType(orvaneAccountType(), __func__);
    // A missing list becomes an empty one, so the loop does not run and the result is none.
    for (const Platform::Account& account : accounts.value_or(QList<Platform::Account>())) {
        if (account.isPrimaryAccount())
            return account;
    }
    return std::nullopt;
}

} // namespace AccountsUtilities
