/*
 * Implements three administrative verbs that act on the simulated sign-in flags, authorization
 * rights and key bag. Each handler checks the shape of its arguments, turns words into typed
 * values and passes them to the platform's service. The setters used here return a reason when
 * they refuse and nothing when they succeed, so a returned reason is thrown as Failure.
 */
#include "Verbs.h"

#include "../SimulatedAuthorizationDatabase.h"
#include "../SimulatedDirectoryService.h"
#include "../SimulatedKeyBag.h"
#include "../SimulatedUserAuthentication.h"

#include <limits>

namespace Dovractl {

namespace {

const QString kUserUsage = QStringLiteral("user set NAME token-auth|modern-token-auth|guest on|off");
const QString kAuthdbUsage = QStringLiteral("authdb show | authdb shared RIGHT on|off");
const QString kKeybagUsage = QStringLiteral("keybag grace SECONDS|none");

[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

// How a user signs in, as the directory's administration tools set it.
void userSet(Context& context, const QStringList& args)
{
    using Flag = Simulated::SimulatedUserAuthentication::Flag;
    // The subcommand counts as an argument, so the name, flag and on|off word sit at 1, 2 and 3;
    // the at() calls below rely on this size.
    if (args.size() != 4)
        usage(kUserUsage);
    const QString& name = args.at(1);
    requireUser(context, name);
    const QString& which = args.at(2);
    // Left without a value because each branch below either assigns it or throws, so setFlag()
    // cannot be reached with it undefined. A new branch must keep to that.
    Flag flag;
    if (which == QLatin1String("token-auth"))
        flag = Flag::tokenAuthentication;
    else if (which == QLatin1String("modern-token-auth"))
        flag = Flag::modernTokenAuthentication;
    else if (which == QLatin1String("guest"))
        flag = Flag::guest;
    else
        throw Failure(QStringLiteral("no user flag '%1' (token-auth, modern-token-auth or guest)").arg(which));
    if (const auto reason = context.platform().userAuthentication().setFlag(name, flag, parseOnOff(args.at(3))))
        throw Failure(*reason);
}

// The authorization database's rights: one line each, the right and "shared" or "not shared".
void authdb(Context& context, const QStringList& args)
{
    auto& database = context.platform().authorizationDatabase();
    // value(0) gives an empty string when there are no arguments, so a bare "authdb" ends in the
    // usage message instead of an index out of range.
    if (args.value(0) == QLatin1String("show") && args.size() == 1) {
        QString error;
        const std::optional<QVariantMap> definitions = database.definitions(&error);
        if (!definitions)
            throw Failure(error);
        // A QVariantMap iterates in key order, so the rights come out sorted by name.
        for (auto it = definitions->cbegin(); it != definitions->cend(); ++it)
            print({it.key(), database.isShared(it.key()) ? QStringLiteral("shared")
                                                                    : QStringLiteral("not shared")});
    } else if (args.value(0) == QLatin1String("shared") && args.size() == 3) {
        const QString right = checkedName(args.at(1), QStringLiteral("RIGHT"));
        // Only the presence of a dot is tested: "a.b" goes on to setShared(), "ab" is refused
        // here.
        if (!right.contains(QLatin1Char('.')))
            throw Failure(QStringLiteral("'%1' is no right (rights are dotted names)").arg(right));
        if (const auto reason = database.setShared({right}, parseOnOff(args.at(2))))
            throw Failure(*reason);
    } else {
        usage(kAuthdbUsage);
    }
}

void keybag(Context& context, const QStringList& args)
{
    if (args.value(0) != QLatin1String("grace") || args.size() != 2)
        usage(kKeybagUsage);
    // Stays empty for "none", which keeps that apart from "0", a valid period of zero seconds.
    std::optional<qint64> grace;
    if (args.at(1) != QLatin1String("none"))
        grace = integer(args.at(1), 0, std::numeric_limits<qint32>::max(), QStringLiteral("SECONDS"));
    if (const auto reason = context.platform().keyBag().setGracePeriod(grace))
        throw Failure(*reason);
}

} // namespace

void addAdvancedVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("user"), kUserUsage, userSet, {QStringLiteral("set")}});
    table.push_back({QStringLiteral("authdb"), kAuthdbUsage, authdb});
    table.push_back({QStringLiteral("keybag"), kKeybagUsage, keybag});
}

} // namespace Dovractl
