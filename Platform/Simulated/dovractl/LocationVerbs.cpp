/*
 * Runs the location verb: switching the services and the menu bar item, showing the state, and
 * keeping the client list. Client subcommands go to a dispatcher of their own, which checks the
 * stored state first, then lists, or parses and applies one change. Refusals are thrown as
 * Failure, so the notifications at the end of a successful change are not reached after a failed
 * one. In a client's line a dash stands for a missing value.
 */
#include "Verbs.h"

#include "../StoredValue.h"

#include "../SimulatedAdministrationLibrary.h"
#include "../SimulatedClock.h"
#include "../SimulatedDefaults.h"
#include "../SimulatedLocationService.h"
#include "../SimulatedNotificationCenter.h"
#include "../StateFile.h"

namespace Dovractl {

namespace {

using Simulated::SimulatedLocationService;

// The location menu and the pane recount the clients on this notification.
const QString kLocationPrefsChanged = QStringLiteral("com.orvane.locationmenu.prefschanged");
// The location menu's own switch changed (distributed).
const QString kLocationMenuChanged = QStringLiteral("com.orvane.locationmenu.menuchanged");
const QString kLocationMenuDomain = QStringLiteral("com.orvane.locationmenu");
const QString kShowSystemServices = QStringLiteral("ShowSystemServices");

const QString kUsage = QStringLiteral(
    "location enable|disable | location show | location menubar on|off | "
    "location client add KEY BUNDLE_PATH|- CLASS [--authorized] [--bundle-id ID] [--executable PATH] [--whitelisted] "
    "[--stopped SECONDS_AGO | --started] | location client authorize KEY on|off | location client remove KEY | "
    "location client list");

[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// Builds a client from the words after add without touching the service, so a refused option
// leaves the stored list unchanged. The caller passes the time, so --started and --stopped are
// counted from the platform's clock.
SimulatedLocationService::Client parseClient(const QStringList& args, const QDateTime& now)
{
    // args: KEY BUNDLE_PATH|- CLASS [options…]
    if (args.size() < 3)
        usage();
    SimulatedLocationService::Client client;
    client.key = checkedName(args.at(0), QStringLiteral("KEY"));
    // A key with the bundle prefix carries a path after it, which has to be absolute; the call is
    // made for its check and the result is dropped.
    if (client.key.startsWith(Platform::LocationService::kBundleClientKeyPrefix))
        absolutePath(client.key.mid(Platform::LocationService::kBundleClientKeyPrefix.size()),
                     QStringLiteral("the path of a bundle's KEY"));
    // A dash leaves bundlePath unset; the last check below then asks for another way to identify
    // the client, unless the key itself holds a bundle path.
    if (args.at(1) != QLatin1String("-"))
        client.bundlePath = absolutePath(args.at(1), QStringLiteral("BUNDLE_PATH"));
    client.entityClass = int(nonNegative(args.at(2), QStringLiteral("CLASS")));
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString& option = args.at(i);
        // Takes the word after the option and moves i onto it, so the loop does not read the value
        // as an option. The next word is taken whatever it looks like: in "--bundle-id --started"
        // the second word is handed on as the value and marks nothing as started.
        const auto value = [&] {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                throw Failure(QStringLiteral("%1 needs a value").arg(option));
            return args.at(++i);
        };
        if (option == QLatin1String("--authorized")) {
            client.authorized = true;
        } else if (option == QLatin1String("--whitelisted")) {
            client.whitelisted = true;
        } else if (option == QLatin1String("--bundle-id")) {
            client.bundleIdentifier = checkedName(value(), option);
        } else if (option == QLatin1String("--executable")) {
            client.executable = absolutePath(value(), option);
        } else if (option == QLatin1String("--started")) {
            client.started = now;
        } else if (option == QLatin1String("--stopped")) {
            // Counted back from now: 60 at 12:00:00 gives 11:59:00.
            client.stopped = now.addSecs(-seconds(value(), QStringLiteral("SECONDS_AGO")));
        } else {
            throw Failure(QStringLiteral("unknown option '%1'").arg(option));
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (client.started && client.stopped)
        throw Failure(QStringLiteral("--stopped and --started exclude each other"));
    // A client needs something that identifies it. A key with the bundle prefix is enough by
    // itself, because the path is part of it.
    if (!client.bundlePath && !client.bundleIdentifier && !client.executable && !client.key.startsWith(
            Platform::LocationService::kBundleClientKeyPrefix))
        throw Failure(QStringLiteral("a client without BUNDLE_PATH needs --bundle-id or --executable"));
    return client;
}

// Refuses a location state that cannot be read, or whose client list is not a dictionary, with
// the file and the reason: the daemon would take no change to it.
void requireReadableState(Simulated::SimulatedPlatform& platform)
{
    const QString file = platform.machine().locationFile();
    requireReadable(file);
    const QVariant clients = Simulated::StateFile(file).read().values.value(SimulatedLocationService::kClientsKey);
    // A missing client list passes, as its value is invalid; a list stored as another type does
    // not.
    if (clients.isValid() && clients.typeId() != QMetaType::QVariantMap)
        throw Failure(QStringLiteral("cannot read %1: the client list is not a dictionary").arg(file));
}

// A text the client holds under the key, or "-" when it holds none (a value of another kind is
// said: the verb fails).
QString orDash(const QVariantMap& info, const QString& key, const QString& file)
{
    const QString text = Simulated::StoredValue::text(info.value(key), QString(), file, key);
    // An empty stored text prints as a dash too, so the field is not left blank.
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// One client a line: key, bundle path, class, authorized or denied, bundle identifier,
// executable, whitelisted, last use (UTC), tab-separated; "-" for what it does not have.
void listClients(const SimulatedLocationService& service, const QString& file)
{
    namespace Stored = Simulated::StoredValue;
    const std::optional<QVariantMap> clients = service.clients();
    if (!clients)
        return;
    // QVariantMap iterates by ascending key, so the lines come sorted by client key. An entry for
    // which dictionary() gives nothing is skipped, and the listing goes on.
    for (auto it = clients->cbegin(); it != clients->cend(); ++it) {
        const std::optional<QVariantMap> info = Stored::dictionary(it.value(), file, it.key());
        if (!info)
            continue;
        const std::optional<QDateTime> lastUse = service.lastUseDate(*info);
        // Read as a number: a missing value counts as 0.0 and so as not whitelisted, while a
        // nonzero number counts as whitelisted.
        const bool whitelisted = Stored::real(info->value(Platform::LocationService::kWhitelistedKey), file,
                                              Platform::LocationService::kWhitelistedKey)
                                     .value_or(0.0) != 0.0;
        print({it.key(), orDash(*info, Platform::LocationService::kBundlePathKey, file),
                          QString::number(service.primaryEntityClass(*info)),
                          service.isAuthorized(*info) ? QStringLiteral("authorized") : QStringLiteral("denied"),
                          orDash(*info, Platform::LocationService::kBundleIdKey, file),
                          orDash(*info, Platform::LocationService::kExecutableKey, file),
                          whitelisted ? QStringLiteral("whitelisted") : QStringLiteral("-"),
                          lastUse ? lastUse->toUTC().toString(Qt::ISODate) : QStringLiteral("-")});
    }
}

void client(Context& context, const QStringList& args)
{
    auto& platform = context.platform();
    auto& service = platform.location();
    requireReadableState(platform);
    const QString sub = args.value(0);
    if (sub == QLatin1String("list") && args.size() == 1) {
        listClients(service, platform.machine().locationFile());
        return;
    }
    bool ok = false;
    // Fallback reason, shown when the service refuses without writing a text of its own.
    QString error = QStringLiteral("the location daemon did not take the change");
    if (sub == QLatin1String("add")) {
        ok = service.addClient(parseClient(args.mid(1), platform.clock().now()), &error);
    } else if ((sub == QLatin1String("authorize") && args.size() == 3) || (sub == QLatin1String("remove") && args.size() == 2)) {
        // Looks the key up first, so that an unknown client gets a failure naming it and the
        // service is not asked to change anything.
        const std::optional<QVariantMap> clients = service.clients();
        if (!clients || !clients->contains(args.at(1)))
            throw Failure(QStringLiteral("no location client %1").arg(args.at(1)));
        ok = sub == QLatin1String("remove") ? service.removeClient(args.at(1), &error)
                                            : service.setClientAuthorized(args.at(1), parseOnOff(args.at(2)), &error);
    } else {
        usage();
    }
    if (!ok)
        throw Failure(error);
    // Reached after an accepted change alone: list has returned before, and a refusal has thrown.
    platform.systemCenter().post(Platform::LocationService::kAppStatusNotification);
    platform.systemCenter().post(kLocationPrefsChanged);
}

void location(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("client"))
        return client(context, args.mid(1));

    auto& platform = context.platform();
    auto& service = platform.location();
    // menubar writes to a preference domain and not to the location state, so an unreadable state
    // does not block it.
    if (sub != QLatin1String("menubar"))
        requireReadableState(platform);
    if (sub == QLatin1String("show") && args.size() == 1) {
        QString error;
        // An empty optional means that the lookup failed, not that the switch is unset; the latter
        // is told by the value inside.
        const std::optional<QVariant> show = platform.defaults().lookup(kLocationMenuDomain, kShowSystemServices, &error);
        if (!show)
            throw Failure(error);
        const std::optional<QVariantMap> clients = service.clients();
        print({QStringLiteral("enabled"), onOff(service.locationServicesEnabled())});
        // A Boolean, or a number taken as one; anything else is said (the verb fails).
        QString menubar = QStringLiteral("unset");
        // Numbers are tested first: 0 gives off, and 2 gives on, as any nonzero value does.
        if (Simulated::StoredValue::isOfKind(*show, Simulated::StoredValue::Kind::Real))
            menubar = onOff(show->toDouble() != 0.0);
        else if (const std::optional<QVariant> on = platform.defaults().typedValue(
                     kLocationMenuDomain, kShowSystemServices, Simulated::StoredValue::Kind::Boolean))
            menubar = onOff(on->toBool());
        print({QStringLiteral("menubar"), menubar});
        print({QStringLiteral("clients"), QString::number(clients ? clients->size() : 0)});
        return;
    }
    if ((sub == QLatin1String("enable") || sub == QLatin1String("disable")) && args.size() == 1) {
        QString error = QStringLiteral("the location daemon did not take the change");
        if (!service.setEnabled(sub == QLatin1String("enable"), &error))
            throw Failure(error);
        platform.distributedCenter().post(kLocationMenuChanged);
    } else if (sub == QLatin1String("menubar") && args.size() == 2) {
        QString error;
        if (!platform.administration().writeMachineWide(kShowSystemServices, kLocationMenuDomain, parseOnOff(args.at(1)),
                                                        &error))
            throw Failure(error);
    } else {
        usage();
    }
    // Both enable or disable and menubar end here; show and client have returned earlier.
    platform.systemCenter().post(kLocationPrefsChanged);
}

} // namespace

void addLocationVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("location"), kUsage, location});
}

} // namespace Dovractl
