/*
 * Records kernel and system extensions in the simulated extension store, lists or clears them, and
 * switches the policy settings. extension() chooses the form; the add forms run their words
 * through parseAdd, build an item and append it inside an edit function. Every change goes through
 * store(), which passes that edit to the extension store and throws if it is refused. Adding a
 * kernel extension also posts a system notification, once the item is stored.
 */
#include "Verbs.h"

#include "../SimulatedExtensionStore.h"
#include "../SimulatedNotificationCenter.h"

#include <QDir>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "extension add kernel DEVELOPER BUNDLE_ID… [--app PATH] [--name NAME] [--upgrade] [--restart] | "
    "extension add system ID APP_NAME DEVELOPER [--app PATH] [--restart] | extension list | extension clear | "
    "extension policy downgrade|reboot|admin-approves-updates|updates-need-auth on|off");

// The policy daemon posts this when it blocks a kernel extension; the pane re-reads on it.
const QString kKernelExtensionBlocked = QStringLiteral("com.orvane.policyd.kernelext.blocked");

// Never returns, which policy() relies on: after its chain of names the chosen setting cannot be
// null.
[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

// The words of an add verb: positional words, then options anywhere after them.
struct AddArguments {
    // The words that are no option and no option's value, in the order given. Options may stand
    // between them, because parseAdd sorts the words one at a time.
    QStringList positional;
    // Empty when --app was not given, which is kept apart from any path; list prints "-" for it.
    std::optional<QString> app;
    std::optional<QString> name;
    bool upgrade = false;
    bool restart = false;
};

// The kernel flag widens the accepted options: --name and --upgrade belong to kernel extensions,
// and for a system extension they fall through to the unknown-option failure.
AddArguments parseAdd(const QStringList& words, bool kernel)
{
    AddArguments parsed;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        // Takes the word after the option and moves the loop's own index onto it, so the value is
        // not read again as a positional word. With --app /A Dev, the option is at 0, value()
        // moves to 1, and the next round starts at 2 with Dev.
        const auto value = [&]() {
            if (i + 1 >= words.size())
                throw Failure(QStringLiteral("%1 needs a value").arg(word));
            return words.at(++i);
        };
        if (word == QLatin1String("--app")) {
            const QString path = value();
            if (!QDir::isAbsolutePath(path))
                throw Failure(QStringLiteral("--app takes an absolute path, got '%1'").arg(path));
            // Cleaning gives one spelling for one path: /Apps/x/../Tool.app/ becomes
            // /Apps/Tool.app. The duplicate test in addKernel compares paths as text and depends
            // on this.
            parsed.app = checkedName(QDir::cleanPath(path), QStringLiteral("--app"));
        } else if (word == QLatin1String("--name") && kernel) {
            parsed.name = checkedName(value(), QStringLiteral("--name"));
        } else if (word == QLatin1String("--upgrade") && kernel) {
            parsed.upgrade = true;
        } else if (word == QLatin1String("--restart")) {
            parsed.restart = true;
        } else if (word.startsWith(QLatin1String("--"))) {
            // Placed after the known options and before the positional case, so a mistyped option
            // is reported instead of being taken for a name.
            throw Failure(QStringLiteral("unknown option %1").arg(word));
        } else {
            parsed.positional.append(word);
        }
    }
    return parsed;
}

// An edit receives the state to alter and returns false, with its reason in the error text, to
// refuse the change. The reason then reaches the user as a Failure.
void store(Simulated::SimulatedExtensionStore& extensions,
           const std::function<bool(Simulated::SimulatedExtensionStore::State&, QString*)>& edit)
{
    QString error;
    if (!extensions.change(edit, &error))
        throw Failure(error);
}

void addKernel(Context& context, const QStringList& words)
{
    const AddArguments args = parseAdd(words, true);
    // The first positional word is the developer and the rest are bundle identifiers, so two is
    // the least that makes sense.
    if (args.positional.size() < 2)
        throw Failure(QStringLiteral("a kernel extension needs a developer and at least one bundle identifier"));
    Platform::KernelExtensionPolicyItem item;
    item.developerName = checkedName(args.positional.first(), QStringLiteral("DEVELOPER"));
    // The order of the identifiers is kept, and it counts: the duplicate test compares whole
    // lists, so "a b" and "b a" are different items.
    for (const QString& id : args.positional.mid(1))
        item.bundleIdentifiers.append(checkedName(id, QStringLiteral("BUNDLE_ID")));
    item.applicationPath = args.app;
    item.applicationName = args.name;
    item.pendingUpgrade = args.upgrade;
    item.restartRequired = args.restart;
    auto& platform = context.platform();
    // The item is captured by reference, so the edit has to run before this function returns.
    store(platform.extensionStore(), [&item](Simulated::SimulatedExtensionStore::State& state, QString* error) {
        // Developer, identifiers and path together make an item the same. The name and the two
        // flags are not compared, so repeating an add with another --name or with --upgrade is
        // refused, not merged. Two items without a path match on it, since empty optionals are
        // equal.
        for (const auto& stored : state.kernel) {
            if (stored.developerName == item.developerName && stored.bundleIdentifiers == item.bundleIdentifiers
                && stored.applicationPath == item.applicationPath) {
                *error = QStringLiteral("that kernel extension is already recorded");
                return false;
            }
        }
        state.kernel.append(item);
        return true;
    });
    // Posted after the store has accepted the item, so a pane that re-reads on it finds the new
    // entry. A refused item throws earlier and posts nothing.
    platform.systemCenter().post(kKernelExtensionBlocked);
}

void addSystem(Context& context, const QStringList& words)
{
    const AddArguments args = parseAdd(words, false);
    // Exactly three, unlike the open-ended kernel form: a fourth word has no meaning here and is
    // refused.
    if (args.positional.size() != 3)
        throw Failure(QStringLiteral("a system extension needs ID, APP_NAME and DEVELOPER"));
    Platform::SystemExtensionPolicyItem item;
    item.identifier = checkedName(args.positional.at(0), QStringLiteral("ID"));
    item.applicationName = checkedName(args.positional.at(1), QStringLiteral("APP_NAME"));
    item.developerName = checkedName(args.positional.at(2), QStringLiteral("DEVELOPER"));
    if (args.app)
        item.containingApplicationURL = QUrl::fromLocalFile(*args.app);
    item.restartRequired = args.restart;
    store(context.platform().extensionStore(),
          [&item](Simulated::SimulatedExtensionStore::State& state, QString* error) {
              // A system extension is known by its identifier alone, so the same identifier under
              // another app or developer is still a duplicate.
              for (const auto& stored : state.system) {
                  if (stored.identifier == item.identifier) {
                      *error = QStringLiteral("a system extension %1 is already recorded").arg(item.identifier);
                      return false;
                  }
              }
              state.system.append(item);
              return true;
          });
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// One record a line, tab-separated, then the policy's settings.
void list(Context& context)
{
    QString error;
    const auto state = context.platform().extensionStore().read(&error);
    if (!state)
        throw Failure(error);
    const QString none = QStringLiteral("-");
    for (const auto& item : state->kernel) {
        // Six columns are fixed, with "-" for a missing path or name so that later ones do not
        // shift. The flags follow only when set, so restart may be the seventh or the eighth field
        // and must be found by its word.
        QList<Field> fields{QStringLiteral("kernel"), item.developerName, Field::list(item.bundleIdentifiers),
                           item.applicationPath.value_or(none), item.applicationName.value_or(none),
                           item.allowed ? QStringLiteral("allowed") : QStringLiteral("pending")};
        if (item.pendingUpgrade)
            fields << QStringLiteral("upgrade");
        if (item.restartRequired)
            fields << QStringLiteral("restart");
        print(fields);
    }
    for (const auto& item : state->system) {
        // Also six fixed columns, but in another order than for a kernel record; the first word
        // tells a reader which layout applies.
        QList<Field> fields{QStringLiteral("system"), item.identifier, item.applicationName, item.developerName,
                           item.containingApplicationURL ? item.containingApplicationURL->toString() : none,
                           item.enabled ? QStringLiteral("enabled") : QStringLiteral("pending")};
        if (item.restartRequired)
            fields << QStringLiteral("restart");
        print(fields);
    }
    const auto& p = state->policy;
    // Printed even when there are no records. Each setting is one field holding a name and its
    // state, and the names are those that the policy form accepts.
    print({QStringLiteral("policy"), QStringLiteral("downgrade ") + onOff(p.requiresSecurityDowngrade),
                      QStringLiteral("reboot ") + onOff(p.requiresRebootForInstallation),
                      QStringLiteral("admin-approves-updates ") + onOff(p.requiresAdministratorToApproveUpdates),
                      QStringLiteral("updates-need-auth ") + onOff(p.updatesRequireAuthentication)});
}

void policy(Context& context, const QStringList& args)
{
    if (args.size() != 2)
        usage();
    // The value is read before the setting's name, so when both are wrong the complaint is about
    // the value.
    const bool on = parseOnOff(args.at(1));
    using Settings = Simulated::SimulatedExtensionStore::PolicySettings;
    // A pointer to a member lets the chain below choose which Boolean to change, so one edit
    // serves all four settings.
    bool Settings::*setting = nullptr;
    if (args.at(0) == QLatin1String("downgrade"))
        setting = &Settings::requiresSecurityDowngrade;
    else if (args.at(0) == QLatin1String("reboot"))
        setting = &Settings::requiresRebootForInstallation;
    else if (args.at(0) == QLatin1String("admin-approves-updates"))
        setting = &Settings::requiresAdministratorToApproveUpdates;
    else if (args.at(0) == QLatin1String("updates-need-auth"))
        setting = &Settings::updatesRequireAuthentication;
    else
        usage();
    // Both captures are small values and are copied. The edit has nothing to refuse, so setting a
    // value that already holds also counts as success.
    store(context.platform().extensionStore(), [setting, on](Simulated::SimulatedExtensionStore::State& state, QString*) {
        state.policy.*setting = on;
        return true;
    });
}

void extension(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    // value(1) is empty when the word is missing, so a bare "extension add" matches neither kind
    // and ends in the usage failure.
    if (sub == QLatin1String("add") && args.value(1) == QLatin1String("kernel")) {
        addKernel(context, args.mid(2));
    } else if (sub == QLatin1String("add") && args.value(1) == QLatin1String("system")) {
        addSystem(context, args.mid(2));
    } else if (sub == QLatin1String("list") && args.size() == 1) {
        list(context);
    } else if (sub == QLatin1String("clear") && args.size() == 1) {
        // Empties both lists of records and leaves the policy settings as they are.
        store(context.platform().extensionStore(), [](Simulated::SimulatedExtensionStore::State& state, QString*) {
            state.kernel.clear();
            state.system.clear();
            return true;
        });
    } else if (sub == QLatin1String("policy")) {
        // Passed on without a count test, since policy() checks for its two words itself.
        policy(context, args.mid(1));
    } else {
        usage();
    }
}

} // namespace

void addExtensionVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("extension"), kUsage, extension});
}

} // namespace Dovractl
