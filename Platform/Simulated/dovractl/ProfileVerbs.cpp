#include "Verbs.h"

#include "../SimulatedConfigurationProfiles.h"


namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "profile accessibility set [BUNDLE_ID…] | profile accessibility clear | profile install|remove rule"
    " | profile escrow-redirect none|LOCATION|broken | profile escrow-redirect error TEXT"
    " | profile escrow-fail on|off | profile escrow list");

using Profiles = Simulated::SimulatedConfigurationProfiles;

// Where a profile redirects the personal recovery key, whether escrowing fails, and the keys
// escrowed so far (their locations and dates, never a key).
void escrow(Context& context, const QStringList& args)
{
    Profiles& profiles = context.platform().configurationProfiles();
    const QString verb = args.value(0);
    QString error;
    bool done = true;
    if (verb == QLatin1String("escrow-redirect") && args.size() == 2) {
        if (args.at(1).trimmed().isEmpty())
            throw Failure(QStringLiteral("an escrow location cannot be empty"));
        const QString target = checkedName(args.at(1), QStringLiteral("escrow location"));
        if (target == QLatin1String("none"))
            done = profiles.setEscrowRedirection(Profiles::RedirectionMode::none, {}, {}, &error);
        else if (target == QLatin1String("broken"))
            done = profiles.setEscrowRedirection(Profiles::RedirectionMode::broken, {}, {}, &error);
        else
            done = profiles.setEscrowRedirection(Profiles::RedirectionMode::location, target, {}, &error);
    } else if (verb == QLatin1String("escrow-redirect") && args.size() == 3 && args.at(1) == QLatin1String("error")) {
        done = profiles.setEscrowRedirection(Profiles::RedirectionMode::error, {}, text(args.at(2), QStringLiteral("TEXT"), true),
                                             &error);
    } else if (verb == QLatin1String("escrow-fail") && args.size() == 2) {
        done = profiles.setEscrowFails(parseOnOff(args.at(1)), &error);
    } else if (verb == QLatin1String("escrow") && args.size() == 2 && args.at(1) == QLatin1String("list")) {
        requireReadable(profiles.escrowedKeysFile());
        for (const Profiles::Escrowed& escrowed : profiles.escrowedKeys())
            print({escrowed.location, escrowed.date.toString(Qt::ISODate)});
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
    if (!done)
        throw Failure(error);
}

// Installing or removing a profile that adds rules for which apps may be opened; the change is
// posted on the distributed center.
void ruleProfile(Context& context, const QStringList& args)
{
    if (args.size() != 2 || args.at(1) != QLatin1String("rule"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    auto& profiles = context.platform().configurationProfiles();
    const QString& type = Simulated::SimulatedConfigurationProfiles::kSystemPolicyRuleType;
    QString error;
    if (!(args.at(0) == QLatin1String("install") ? profiles.install(type, &error) : profiles.remove(type, &error)))
        throw Failure(error);
}

// What installed profiles manage. `set` alone installs a profile that names no app; `clear`
// removes the setting. Nothing is posted: the pane reads the profiles when it needs them.
void profile(Context& context, const QStringList& args)
{
    if (args.value(0) == QLatin1String("install") || args.value(0) == QLatin1String("remove"))
        return ruleProfile(context, args);
    if (args.value(0).startsWith(QLatin1String("escrow")))
        return escrow(context, args);
    const QString sub = args.value(1);
    if (args.value(0) != QLatin1String("accessibility") ||
        !(sub == QLatin1String("set") || (sub == QLatin1String("clear") && args.size() == 2)))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    std::optional<QStringList> identifiers;
    if (sub == QLatin1String("set")) {
        identifiers = args.mid(2);
        for (qsizetype i = 0; i < identifiers->size(); ++i) {
            // The refused text is not echoed: it may hold anything, line breaks included.
            if (!Simulated::SimulatedConfigurationProfiles::isValidBundleIdentifier(identifiers->at(i)))
                throw Failure(QStringLiteral("bundle identifier %1 is malformed (letters, digits, '-' and '.')").arg(i + 1));
        }
    }
    QString error;
    if (!context.platform().configurationProfiles().setManagedAccessibilityBundleIdentifiers(identifiers, &error))
        throw Failure(error);
}

} // namespace

void addProfileVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("profile"), kUsage, profile});
}

} // namespace Dovractl
