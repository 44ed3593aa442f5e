/*
 * Manages accounts, the guest account, the password policy, the volume's file system type and the
 * listing of analytics events. Handlers check the argument count, parse the words and call the
 * directory or another platform object. Failures run through check, which throws the error text
 * the call has filled in. Passwords are held in a local byte array and wiped as soon as the
 * directory has used them, before the result is looked at.
 */
#include "Verbs.h"

#include "../SimulatedAnalyticsEvents.h"
#include "../SimulatedDirectoryService.h"
#include "../SimulatedFileSystemFacts.h"

#include "Platform/Secret.h"

namespace Dovractl {

namespace {

const QString kUserUsage = QStringLiteral(
    "user add NAME PASSWORD|-|--no-password [--admin] [--hidden] [--network-cached] [--managed]"
    " | user passwd NAME PASSWORD|- | user token NAME on|off | user list");
const QString kGuestUsage = QStringLiteral("guest on|off");
const QString kPolicyUsage = QStringLiteral("password-policy min|max N | password-policy digit|letter on|off");
const QString kVolumeUsage = QStringLiteral("volume fstype TYPE");

[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

// The error must stay a reference. Callers write check(call(&error), error), and the order in
// which arguments are evaluated is not fixed; a copy could be taken before the call fills in the
// text.
void check(bool done, const QString& error)
{
    if (!done)
        throw Failure(error);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// user add NAME PASSWORD|-|--no-password [--admin] [--hidden] [--network-cached] [--managed]
void addUser(Simulated::SimulatedDirectoryService& directory, const QStringList& args)
{
    // "add", the name and the password word are required; options begin at index 3.
    if (args.size() < 3)
        usage(kUserUsage);
    const QString name = args.at(1);
    QStringList flags;
    bool administrator = false;
    // All options are read before the account is made, so a misspelt one ends in the usage message
    // without leaving an account behind. Administrator rights are passed to the creating call,
    // while the other options become flags set afterwards.
    for (const QString& option : args.mid(3)) {
        if (option == QLatin1String("--admin"))
            administrator = true;
        else if (option == QLatin1String("--hidden"))
            flags.append(Simulated::SimulatedDirectoryService::kHiddenFlag);
        else if (option == QLatin1String("--network-cached"))
            flags.append(Simulated::SimulatedDirectoryService::kNetworkCachedFlag);
        else if (option == QLatin1String("--managed"))
            flags.append(Simulated::SimulatedDirectoryService::kManagedFlag);
        else
            usage(kUserUsage);
    }
    QString error;
    // --no-password stands in the password's place, not among the options, where it would be
    // refused.
    if (args.at(2) == QLatin1String("--no-password")) {
        check(directory.addUserWithoutPassword(name, QString(), administrator, &error), error);
    } else {
        // Not const, because wipe() has to overwrite it.
        QByteArray secret = password(args.at(2));
        const bool added = directory.addUser(name, QString(), secret, administrator, &error);
        // Must come before check, which throws on failure and would skip the wiping.
        Platform::wipe(secret);
        check(added, error);
    }
    // The flags go on the account just created, so they come last. A repeated option sets the same
    // flag to true twice, which changes nothing; as_const keeps the loop from detaching the list.
    for (const QString& flag : std::as_const(flags))
        check(directory.setFlag(name, flag, true, &error), error);
}

void user(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    auto& directory = context.platform().directory();
    QString error;
    if (sub == QLatin1String("add")) {
        addUser(directory, args);
    } else if (sub == QLatin1String("passwd") && args.size() == 3) {
        // The same order as when adding a user: use the secret, wipe it, then look at the result.
        QByteArray secret = password(args.at(2));
        const bool changed = directory.setPassword(args.at(1), secret, &error);
        Platform::wipe(secret);
        check(changed, error);
    } else if (sub == QLatin1String("token") && args.size() == 3) {
        const bool on = parseOnOff(args.at(2));
        // A name that is no user of the machine is refused before the flag is written.
        requireUser(context, args.at(1));
        check(directory.setFlag(args.at(1), Simulated::SimulatedDirectoryService::kSecureTokenFlag, on, &error), error);
    } else if (sub == QLatin1String("list") && args.size() == 1) {
        // The optional keeps a failed read apart from a machine without accounts, which prints
        // nothing.
        const auto accounts = directory.accounts(&error);
        if (!accounts)
            throw Failure(error);
        // name, uid, kind, full name, UUID, secure token, has a password
        for (const auto& account : *accounts) {
            const Platform::UserRecord& user = account.record;
            // A missing UUID is printed as "-" so that the later columns keep their places. The
            // last field turns the stored fact round: emptyPassword true prints "password=no".
            print({user.name, QString::number(user.userID),
                   user.isAdministrator ? QStringLiteral("admin") : QStringLiteral("standard"), user.fullName,
                   user.uuid.isEmpty() ? QStringLiteral("-") : user.uuid,
                   account.facts.secureToken ? QStringLiteral("token") : QStringLiteral("no-token"),
                   QStringLiteral("password=") + yesNo(!account.facts.emptyPassword)});
        }
    } else {
        usage(kUserUsage);
    }
}

void guest(Context& context, const QStringList& args)
{
    if (args.size() != 1)
        usage(kGuestUsage);
    QString error;
    check(context.platform().directory().configureGuest(parseOnOff(args.at(0)), &error), error);
}

void passwordPolicy(Context& context, const QStringList& args)
{
    if (args.size() != 2)
        usage(kPolicyUsage);
    auto& directory = context.platform().directory();
    // The policy is written as a whole, so the current one is read first and one field changed:
    // "password-policy min 8" keeps the maximum and both letter and digit rules.
    Simulated::SimulatedDirectoryService::PasswordPolicy policy = directory.passwordPolicy();
    const QString which = args.at(0);
    if (which == QLatin1String("min"))
        policy.minLength = nonNegative(args.at(1), QStringLiteral("N"));
    else if (which == QLatin1String("max"))
        policy.maxLength = nonNegative(args.at(1), QStringLiteral("N"));
    else if (which == QLatin1String("digit"))
        policy.requiresDigit = parseOnOff(args.at(1));
    else if (which == QLatin1String("letter"))
        policy.requiresLetter = parseOnOff(args.at(1));
    else
        usage(kPolicyUsage);
    QString error;
    check(directory.setPasswordPolicy(policy, &error), error);
}

void volume(Context& context, const QStringList& args)
{
    if (args.size() != 2 || args.at(0) != QLatin1String("fstype"))
        usage(kVolumeUsage);
    QString error;
    // text() checks the argument before setTypeName is entered, so a refused name is not stored.
    check(context.platform().fileSystemFacts().setTypeName(text(args.at(1), QStringLiteral("TYPE")), &error), error);
}

void analyticsEvents(Context& context, const QStringList& args)
{
    if (args.size() != 1)
        usage(QStringLiteral("analytics events"));
    // One event a line: its name, then each payload entry as key=value.
    const auto& events = context.platform().analyticsEvents();
    // events() returns no error of its own, so the file is checked before the loop.
    requireReadable(events.stateFile());
    for (const auto& event : events.events()) {
        // The name opens the line: an event "opened" with the payload pane = users prints the
        // fields "opened" and "pane=users".
        QList<Field> fields{event.name};
        for (auto it = event.payload.constBegin(); it != event.payload.constEnd(); ++it)
            fields.append(it.key() + QLatin1Char('=') + it.value().toString());
        print(fields);
    }
}

} // namespace

void addUserVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("user"), kUserUsage, user});
    table.push_back({QStringLiteral("guest"), kGuestUsage, guest});
    table.push_back({QStringLiteral("password-policy"), kPolicyUsage, passwordPolicy});
    table.push_back({QStringLiteral("volume"), kVolumeUsage, volume});
    // The handler checks the number of arguments but not the word itself; "events" is named here,
    // in the last field.
    table.push_back({QStringLiteral("analytics"), QStringLiteral("analytics events"), analyticsEvents, {QStringLiteral("events")}});
}

} // namespace Dovractl
