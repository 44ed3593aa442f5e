#include "Verbs.h"

#include "../SimulatedCloudAccounts.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "account add NAME [--alt-id ID] [--primary] [--managed] [--underage] [--legacy-student] [--level N] | "
    "account config NAME VALUE | account offline on|off | account remove NAME");

// The cloud account's configuration value for sharing its analytics.
const QString kNimbraAnalyticsIdentifier = QStringLiteral("com.orvane.yendo.config.privacy.nimbra.data");

Simulated::SimulatedCloudAccounts::NewAccount parseNewAccount(const QStringList& args)
{
    Simulated::SimulatedCloudAccounts::NewAccount account;
    account.name = args.value(1);
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& option = args.at(i);
        if (option == QLatin1String("--alt-id") && i + 1 < args.size()) {
            account.alternateDirectoryID = args.at(++i);
        } else if (option == QLatin1String("--level") && i + 1 < args.size()) {
            bool isNumber = false;
            account.securityLevel = args.at(++i).toLongLong(&isNumber);
            if (!isNumber)
                throw Failure(QStringLiteral("--level needs a number, got '%1'").arg(args.at(i)));
        } else if (option == QLatin1String("--primary")) {
            account.primary = true;
        } else if (option == QLatin1String("--managed")) {
            account.managed = true;
        } else if (option == QLatin1String("--underage")) {
            account.underage = true;
        } else if (option == QLatin1String("--legacy-student")) {
            account.legacyStudent = true;
        } else {
            throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
        }
    }
    return account;
}

void account(Context& context, const QStringList& args)
{
    auto& accounts = context.platform().cloudAccounts();
    const QString sub = args.value(0);
    std::optional<QString> refusal;
    if (sub == QLatin1String("add") && args.size() >= 2) {
        refusal = accounts.addAccount(parseNewAccount(args));
    } else if (sub == QLatin1String("config") && args.size() == 3) {
        refusal = accounts.setConfigurationValue(args.at(1), kNimbraAnalyticsIdentifier, args.at(2));
    } else if (sub == QLatin1String("offline") && args.size() == 2) {
        refusal = accounts.setOffline(parseOnOff(args.at(1)));
    } else if (sub == QLatin1String("remove") && args.size() == 2) {
        refusal = accounts.removeAccount(args.at(1));
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
    if (refusal)
        throw Failure(*refusal);
}

} // namespace

void addAccountVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("account"), kUsage, account});
}

} // namespace Dovractl
