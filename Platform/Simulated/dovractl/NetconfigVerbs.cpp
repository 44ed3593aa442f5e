/*
 * Edits and prints the list of network configurations and their path rules. Adding, removing and
 * ruling hand a function to one shared updater, which passes it to the store. That function
 * changes the list in place and returns true, or writes a reason and returns false to refuse; a
 * failed update becomes a Failure. Listing reads the store directly. The subcommand stays at the
 * front of the arguments, so the counts include it.
 */
#include "Verbs.h"

#include "../SimulatedNetworkConfigurationStore.h"

#include "Platform/SafeText.h"

#include <algorithm>

namespace Dovractl {

namespace {

using Platform::NetworkConfiguration;
using Platform::NetworkPathRule;

const QString kUsage = QStringLiteral(
    "netconfig add NAME | netconfig remove NAME | netconfig list | "
    "netconfig rule NAME (--signing ID | --path PATH) allow|deny|unset");

// The set flag is looked at first, so denyMulticast has no say while that flag is false.
QString decisionWord(const NetworkPathRule& rule)
{
    if (!rule.multicastPreferenceSet)
        return QStringLiteral("unset");
    return rule.denyMulticast ? QStringLiteral("deny") : QStringLiteral("allow");
}

// Changes the configurations; a refused change names its reason, one announced to no other
// process too.
void update(Context& context,
            const std::function<bool(QList<NetworkConfiguration>&, QString*)>& change)
{
    QString error;
    QString unannounced;
    if (!context.platform().networkConfigurations().update(change, &error, &unannounced))
        throw Failure(error);
    // A change stored but not announced is said as every verb's is, once the verb has ended
    // (requireAnnounced).
}

// Returns a pointer into the list, which owns the entry, so it must not be kept past a change that
// adds or removes configurations. A configuration without a name equals no text, not even an empty
// one, and is not found. Among duplicates the first is returned.
NetworkConfiguration* named(QList<NetworkConfiguration>& configurations, const QString& name)
{
    for (NetworkConfiguration& configuration : configurations) {
        if (configuration.name == name)
            return &configuration;
    }
    return nullptr;
}

void list(Context& context)
{
    QString error;
    const auto configurations = context.platform().networkConfigurations().read(&error);
    if (!configurations)
        throw Failure(error);
    const QString none = QStringLiteral("-");
    for (const NetworkConfiguration& configuration : *configurations) {
        const QString name = configuration.name.value_or(none);
        // A configuration without a controller is printed with a word in place of the count; a
        // controller without a rule list counts as 0.
        if (!configuration.pathController) {
            print({QStringLiteral("configuration"), name, QStringLiteral("no-controller")});
            continue;
        }
        const QList<NetworkPathRule> rules = configuration.pathController->pathRules.value_or(QList<NetworkPathRule>());
        print({QStringLiteral("configuration"), name, QString::number(rules.size())});
        for (const NetworkPathRule& rule : rules)
            print({QStringLiteral("rule"), name, rule.signingIdentifier.value_or(none), rule.path.value_or(none),
                   decisionWord(rule)});
    }
}

void rule(Context& context, const QStringList& args)
{
    expectArgs(args, 5, 5, kUsage);
    const QString name = checkedName(args.at(1), QStringLiteral("configuration name"));
    const bool bySigning = args.at(2) == QLatin1String("--signing");
    if (!bySigning && args.at(2) != QLatin1String("--path"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    const QString subject = bySigning ? checkedName(args.at(3), QStringLiteral("signing identifier"))
                                      : absolutePath(args.at(3), QStringLiteral("path"));
    const QString decision = args.at(4);
    if (decision != QLatin1String("allow") && decision != QLatin1String("deny") && decision != QLatin1String("unset"))
        throw Failure(QStringLiteral("expected allow, deny or unset, got %1").arg(Platform::SafeText::quoted(decision)));

    update(context, [&](QList<NetworkConfiguration>& configurations, QString* error) {
        NetworkConfiguration* configuration = named(configurations, name);
        if (!configuration) {
            *error = QStringLiteral("no configuration named %1").arg(Platform::SafeText::quoted(name));
            return false;
        }
        // Either level may be missing in a stored configuration, so both are created before the
        // rules are searched.
        if (!configuration->pathController)
            configuration->pathController = Platform::NetworkPathController{};
        auto& rules = configuration->pathController->pathRules;
        if (!rules)
            rules = QList<NetworkPathRule>();
        // A rule by path is one that names no signing identifier.
        const auto matches = [&](const NetworkPathRule& rule) {
            // With --signing the path is not compared. With --path, a rule that names both a
            // signing identifier and that path does not match, so its decision is left alone.
            return bySigning ? rule.signingIdentifier == subject : !rule.signingIdentifier && rule.path == subject;
        };
        auto found = std::find_if(rules->begin(), rules->end(), matches);
        if (found == rules->end()) {
            // Unset needs a rule to act on, whereas allow and deny create a missing one.
            if (decision == QLatin1String("unset")) {
                *error = QStringLiteral("no rule for %1").arg(Platform::SafeText::quoted(subject));
                return false;
            }
            NetworkPathRule added;
            (bySigning ? added.signingIdentifier : added.path) = subject;
            rules->append(added);
            // Appending may move the elements, so the iterator is taken anew.
            found = rules->end() - 1;
        }
        // An unset rule stays in the list: both flags become false and list prints it as unset.
        // deny makes both true; allow sets the first and clears the second.
        found->multicastPreferenceSet = decision != QLatin1String("unset");
        found->denyMulticast = decision == QLatin1String("deny");
        return true;
    });
}

void netconfig(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("list") && args.size() == 1) {
        list(context);
    } else if (sub == QLatin1String("add") && args.size() == 2) {
        const QString name = checkedName(args.at(1), QStringLiteral("configuration name"));
        update(context, [&](QList<NetworkConfiguration>& configurations, QString* error) {
            if (named(configurations, name)) {
                *error = QStringLiteral("a configuration named %1 exists").arg(Platform::SafeText::quoted(name));
                return false;
            }
            // Starts with a controller and an empty rule list, so list shows 0 and not
            // no-controller.
            configurations.append(NetworkConfiguration{name, Platform::NetworkPathController{QList<NetworkPathRule>()}});
            return true;
        });
    } else if (sub == QLatin1String("remove") && args.size() == 2) {
        const QString name = checkedName(args.at(1), QStringLiteral("configuration name"));
        update(context, [&](QList<NetworkConfiguration>& configurations, QString* error) {
            // Removes all entries of that name and gives their number; 0 means that none matched,
            // which is refused.
            if (configurations.removeIf([&](const NetworkConfiguration& c) { return c.name == name; }) == 0) {
                *error = QStringLiteral("no configuration named %1").arg(Platform::SafeText::quoted(name));
                return false;
            }
            return true;
        });
    } else if (sub == QLatin1String("rule")) {
        rule(context, args);
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
}

} // namespace

void addNetconfigVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("netconfig"), kUsage, netconfig});
}

} // namespace Dovractl
