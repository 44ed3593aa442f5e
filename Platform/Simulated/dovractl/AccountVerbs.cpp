/*
 * Carries out the tool's verbs for the machine's cloud accounts and for the mode of its cloud
 * identity service. The account verb picks a subcommand by its first argument and the argument
 * count, parses the rest, and then calls the platform's cloud accounts. Bad usage and a refused
 * change both leave as a thrown Failure, so a verb that returns has met no refusal. The verb table
 * receives each handler together with its usage line.
 */
#include "Verbs.h"

#include "../SimulatedClock.h"
#include "../SimulatedCloudAccounts.h"
#include "../SimulatedCloudIdentity.h"

#include <limits>

namespace Dovractl {

namespace {

// Serves both the failure message and the verb table, so a new subcommand or option has to be
// added here as well as in the parsing.
const QString kUsage = QStringLiteral(
    "account add NAME [--alt-id ID] [--person-id ID] [--primary] [--managed] [--underage] [--legacy-student] [--level N] | "
    "account config NAME VALUE | account offline on|off | account remove NAME | account terms NAME on|off | "
    "account device add NAME SERIAL|- SYSTEM VERSION [--updated-ago SECONDS] | account device clear NAME | "
    "account device-list answer|error|never|no-controller");

// The cloud account's configuration value for sharing its analytics.
const QString kNimbraAnalyticsIdentifier = QStringLiteral("com.orvane.yendo.config.privacy.nimbra.data");

const QString kCloudIdentityUsage = QStringLiteral("cloud-identity ok|none|error");

// Never returns, so callers can use it as a final branch and rely on the checked arguments after
// it.
[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

// Expects the subcommand at 0 and the name at 1, which account ensures by asking for two
// arguments. When an option with a value is repeated, the last one wins.
Simulated::SimulatedCloudAccounts::NewAccount parseNewAccount(const QStringList& args)
{
    Simulated::SimulatedCloudAccounts::NewAccount account;
    account.name = args.value(1);
    // An option with a value steps i past it: in "add ann --level 2 --primary", --level at 2 takes
    // the value at 3 and the loop goes on at 4. A last option whose value is missing matches no
    // branch and ends in usage().
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& option = args.at(i);
        if (option == QLatin1String("--alt-id") && i + 1 < args.size()) {
            account.alternateDirectoryID = args.at(++i);
        } else if (option == QLatin1String("--level") && i + 1 < args.size()) {
            account.securityLevel = integer(args.at(++i), std::numeric_limits<qint32>::min(),
                                            std::numeric_limits<qint32>::max(), QStringLiteral("--level"));
        } else if (option == QLatin1String("--person-id") && i + 1 < args.size()) {
            account.personID = checkedName(args.at(++i), QStringLiteral("person identifier"));
        } else if (option == QLatin1String("--primary")) {
            account.primary = true;
        } else if (option == QLatin1String("--managed")) {
            account.managed = true;
        } else if (option == QLatin1String("--underage")) {
            account.underage = true;
        } else if (option == QLatin1String("--legacy-student")) {
            account.legacyStudent = true;
        } else {
            usage();
        }
    }
    return account;
}

// device add NAME SERIAL|- SYSTEM VERSION [--updated-ago SECONDS] | device clear NAME
std::optional<QString> device(Context& context, const QStringList& args)
{
    // The positions count from "device" at 0, so the action is at 1 and the account's name at 2.
    auto& accounts = context.platform().cloudAccounts();
    if (args.value(1) == QLatin1String("clear") && args.size() == 3)
        return accounts.clearDevices(args.at(2));
    // Eight is the six arguments of a plain add plus the option and its value; any other length
    // fails the check below.
    const bool withAge = args.size() == 8 && args.at(6) == QLatin1String("--updated-ago");
    if (args.value(1) != QLatin1String("add") || (args.size() != 6 && !withAge))
        usage();
    const qint64 age = withAge ? seconds(args.at(7), QStringLiteral("--updated-ago")) : 0;
    Platform::AccountDevice added;
    // A dash leaves the serial number as it was constructed, which is how a device without one is
    // added.
    if (args.at(3) != QLatin1String("-"))
        added.serialNumber = text(args.at(3), QStringLiteral("SERIAL"), true);
    added.operatingSystemName = text(args.at(4), QStringLiteral("SYSTEM"), true);
    added.operatingSystemVersion = text(args.at(5), QStringLiteral("VERSION"), true);
    // Counts back from the machine's own clock: 3600 gives one hour before its present time, and
    // no option gives that time itself.
    added.lastUpdated = context.platform().clock().now().addSecs(-age);
    return accounts.addDevice(args.at(2), added);
}

// Matches the exact spelling, case included. An unknown word throws instead of falling back to an
// answer, so the setting is not touched.
Simulated::SimulatedCloudAccounts::DeviceListAnswer parseDeviceListAnswer(const QString& text)
{
    using Answer = Simulated::SimulatedCloudAccounts::DeviceListAnswer;
    if (text == QLatin1String("answer"))
        return Answer::answer;
    if (text == QLatin1String("error"))
        return Answer::error;
    if (text == QLatin1String("never"))
        return Answer::never;
    if (text == QLatin1String("no-controller"))
        return Answer::noController;
    throw Failure(QStringLiteral("expected answer, error, never or no-controller, got '%1'").arg(text));
}

void account(Context& context, const QStringList& args)
{
    auto& accounts = context.platform().cloudAccounts();
    // Empty when no argument was given, which matches no branch and ends in usage().
    const QString sub = args.value(0);
    std::optional<QString> refusal;
    if (sub == QLatin1String("add") && args.size() >= 2) {
        refusal = accounts.addAccount(parseNewAccount(args));
    } else if (sub == QLatin1String("config") && args.size() == 3) {
        refusal = accounts.setConfigurationValue(args.at(1), kNimbraAnalyticsIdentifier, text(args.at(2), QStringLiteral("VALUE")));
    } else if (sub == QLatin1String("offline") && args.size() == 2) {
        refusal = accounts.setOffline(parseOnOff(args.at(1)));
    } else if (sub == QLatin1String("remove") && args.size() == 2) {
        refusal = accounts.removeAccount(args.at(1));
    } else if (sub == QLatin1String("terms") && args.size() == 3) {
        refusal = accounts.setNeedsToVerifyTerms(args.at(1), parseOnOff(args.at(2)));
    } else if (sub == QLatin1String("device")) {
        // Passed on without a count check, because the length depends on the action and device
        // checks it.
        refusal = device(context, args);
    } else if (sub == QLatin1String("device-list") && args.size() == 2) {
        refusal = accounts.setDeviceListAnswer(parseDeviceListAnswer(args.at(1)));
    } else {
        usage();
    }
    // The subcommands hand back their refusal as text, and this one place turns it into a failure.
    if (refusal)
        throw Failure(*refusal);
}

} // namespace

// How the cloud identity service answers when a set is asked for.
void cloudIdentity(Context& context, const QStringList& args)
{
    // A wrong argument count and an unknown mode both come out as none, so one check answers both;
    // at(0) is reached only when there is exactly one argument.
    const std::optional<Simulated::SimulatedCloudIdentity::Mode> mode =
        args.size() == 1 ? Simulated::SimulatedCloudIdentity::modeNamed(args.at(0)) : std::nullopt;
    if (!mode)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kCloudIdentityUsage);
    QString error;
    // Unlike the account calls, this one reports failure by returning false, with the reason in
    // error.
    if (!context.platform().cloudIdentity().setMode(*mode, &error))
        throw Failure(error);
}

void addAccountVerbs(VerbTable& table)
{
    // The account function is local to its namespace here, so this entry is how the rest of the
    // tool reaches it.
    table.push_back({QStringLiteral("account"), kUsage, account});
    table.push_back({QStringLiteral("cloud-identity"), kCloudIdentityUsage, cloudIdentity});
}

} // namespace Dovractl
