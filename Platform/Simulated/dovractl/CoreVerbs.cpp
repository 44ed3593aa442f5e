/*
 * Defines five verbs that fill a simulated machine and drive its feature flags, preferences, apps
 * and notifications. Each handler checks its words first or while choosing a form, then calls one
 * of the platform's services and turns a reported error into a Failure. seed differs in that it
 * works on the machine directory itself and does not ask the context for its platform. pref also
 * announces its change on the distributed center, once the write has succeeded. addCoreVerbs
 * enters the handlers in the table under the words that select them.
 */
#include "Verbs.h"

#include "../DemoMachine.h"
#include "../SimulatedDefaults.h"
#include "../SimulatedFeatureFlags.h"
#include "../SimulatedNotificationCenter.h"
#include "../SimulatedWorkspace.h"

#include "Platform/SafeText.h"

#include <QSet>

namespace Dovractl {

namespace {

// Posted by pref after a forced value is set or removed, so that listeners learn of it.
const QString kProfilesChanged = QStringLiteral("InstalledProfilesDidChangeNotification");
// The most apps a generated machine holds.
constexpr qint64 kMaxGeneratedApps = 100000;

void seed(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("seed [--empty | --large N]");
    expectArgs(args, 0, 2, usage);
    Simulated::DemoMachine::SeedOptions options;
    if (args.value(0) == QLatin1String("--empty") && args.size() == 1) {
        options.content = Simulated::DemoMachine::Content::Empty;
    } else if (args.value(0) == QLatin1String("--large") && args.size() == 2) {
        options.content = Simulated::DemoMachine::Content::Large;
        // The bounds of 1 to 100000 are checked before the cast, so the narrowing to int loses
        // nothing.
        options.largeAppCount = int(integer(args.at(1), 1, kMaxGeneratedApps, QStringLiteral("--large")));
    } else if (!args.isEmpty()) {
        // One or two words that match neither form end here, such as --large without its number.
        // No words at all is accepted and leaves the content at the default of SeedOptions.
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    }
    QString error;
    if (!Simulated::DemoMachine::seed(Simulated::Machine(context.machineDir), options, &error))
        throw Failure(error);
}

void flag(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("flag set DOMAIN FEATURE on|off");
    expectArgs(args, 4, 4, usage);
    if (args.at(0) != QLatin1String("set"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    QString error;
    // parseOnOff runs while the arguments are being built, so a word it refuses stops the verb
    // before the flag is touched.
    if (!context.platform().featureFlags().setEnabled(args.at(1), args.at(2), parseOnOff(args.at(3)), &error))
        throw Failure(error);
}

void pref(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("pref force DOMAIN KEY VALUE | pref unforce DOMAIN KEY");
    auto& platform = context.platform();
    bool ok = false;
    QString error;
    // "-" names the any-application domain.
    const QString domain = args.value(1) == QLatin1String("-") ? Platform::Defaults::kAnyApplication : args.value(1);
    // value() yields an empty string for a missing word, so the verb can be compared before the
    // count is known. The at() calls come after the size test in the same condition, which keeps
    // them in range.
    if (args.value(0) == QLatin1String("force") && args.size() == 4)
        ok = platform.defaults().force(domain, args.at(2), preferenceValue(domain, args.at(2), args.at(3)), &error);
    else if (args.value(0) == QLatin1String("unforce") && args.size() == 3)
        ok = platform.defaults().unforce(domain, args.at(2), &error);
    else
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    if (!ok)
        throw Failure(error);
    // Reached after a successful write alone: a failed one has thrown above, so no listener is
    // woken for a change that did not happen.
    platform.distributedCenter().post(kProfilesChanged);
}

void app(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("app install BUNDLE_ID NAME | app launch BUNDLE_ID | app list");
    auto& workspace = context.platform().workspace();
    const QString sub = args.value(0);
    QString error;
    if (sub == QLatin1String("install") && args.size() == 3) {
        QStringList problems;
        // An identifier that is already installed is refused before installApplication is called.
        if (workspace.installedApplications(&problems).contains(args.at(1)))
            throw Failure(QStringLiteral("%1 is already installed").arg(args.at(1)));
        const QString path = workspace.installApplication(args.at(1), args.at(2), &error);
        // Failure is signalled by an empty path, not by a Boolean. On success the path is printed,
        // so a calling script learns where the bundle is.
        if (path.isEmpty())
            throw Failure(error);
        print({path});
    } else if (sub == QLatin1String("launch") && args.size() == 2) {
        if (!workspace.launchApplication(args.at(1), &error))
            throw Failure(error);
    } else if (sub == QLatin1String("list") && args.size() == 1) {
        // The apps that can be read are listed; a bundle or a list that cannot is a failure.
        const auto running = workspace.readRunningApplications(&error);
        // The running apps are read before anything is printed, so a failure here leaves no
        // partial list.
        if (!running)
            throw Failure(error);
        // Collected as a set, so that each installed app needs one lookup to be marked, and
        // several running entries with the same identifier count once.
        QSet<QString> runningIDs;
        for (const auto& app : *running)
            runningIDs.insert(app.bundleIdentifier);
        QStringList problems;
        const auto installed = workspace.installedApplications(&problems);
        QStringList ids = installed.keys();
        // Sorted so that the output order is the same from run to run, whatever order the
        // container gives.
        ids.sort();
        for (const QString& id : ids) {
            QList<Field> fields{id, installed.value(id)};
            if (runningIDs.contains(id))
                fields.append(QStringLiteral("running"));
            print(fields);
        }
        // Thrown after the loop on purpose: the readable apps are already printed when the verb
        // fails. With three problems the message is the first one followed by "(and 2 more)".
        if (!problems.isEmpty())
            throw Failure(problems.size() == 1 ? problems.first()
                                               : QStringLiteral("%1 (and %2 more)").arg(problems.first()).arg(problems.size() - 1));
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    }
}

void notify(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("notify post NAME [--distributed]");
    // Two words post to the system center. A third is accepted only when it is --distributed, so
    // below the count alone tells which center is meant.
    if (args.value(0) != QLatin1String("post") || args.size() < 2 || args.size() > 3 ||
        (args.size() == 3 && args.at(2) != QLatin1String("--distributed")))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    QString error;
    // The name is checked before the platform is fetched, so a malformed one is reported and never
    // posted.
    if (!Platform::SafeText::isValidIdentifier(args.at(1), u"notification name", &error))
        throw Failure(error);
    auto& platform = context.platform();
    post(args.size() == 3 ? platform.distributedCenter() : platform.systemCenter(), args.at(1));
}

} // namespace

void addCoreVerbs(VerbTable& table)
{
    // These usage lines repeat the ones inside the handlers, so a change of syntax has to be made
    // in both places.
    table.push_back({QStringLiteral("seed"), QStringLiteral("seed [--empty | --large N]"), seed});
    table.push_back({QStringLiteral("flag"), QStringLiteral("flag set DOMAIN FEATURE on|off"), flag});
    table.push_back({QStringLiteral("pref"), QStringLiteral("pref force DOMAIN KEY VALUE | pref unforce DOMAIN KEY"), pref});
    table.push_back({QStringLiteral("app"), QStringLiteral("app install BUNDLE_ID NAME | app launch BUNDLE_ID | app list"), app});
    table.push_back({QStringLiteral("notify"), QStringLiteral("notify post NAME [--distributed]"), notify});
}

} // namespace Dovractl
