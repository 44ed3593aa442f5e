/*
 * Keeps the location daemon's switch and its table of clients in one state file. Paths have two
 * forms, the stored one in the file and the resolved one that callers see and match against;
 * clientKey() and clientInfo() convert keys and entries between them. Edits go through change(),
 * which reads, alters and writes the state under m_mutex, and reads use load() under the same
 * mutex. The authorization setters share authorizeMatching(), which changes all matching clients
 * or adds a new one, while the calls that take a client key find their one entry with
 * storedKeyOf().
 */
#include "SimulatedLocationService.h"
#include "StoredValue.h"

#include "StateFile.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

namespace Simulated {

namespace {

Q_LOGGING_CATEGORY(lcLocation, "com.orvane.simulated.location")

std::optional<QString> text(const QVariantMap& info, const QString& key)
{
    // A missing value and one of another kind both give no text, so neither can equal a text it is
    // compared with.
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Whether the client stands for the bundle at the path: by its bundle path, or by its key.
bool matchesPath(const QString& key, const QVariantMap& info, const QString& path)
{
    // For the path /Apps/A.app, a client keyed by the prefix plus /Apps/A.app matches even if its
    // entry holds no bundle path. The comparison is of exact text, so the key and entry are passed
    // in their resolved form.
    return text(info, Platform::LocationService::kBundlePathKey) == path
           || key == Platform::LocationService::kBundleClientKeyPrefix + path;
}

QVariantMap clientsOf(const QVariantMap& state)
{
    // A missing table reads as an empty one. Edits can rely on that because change() has already
    // refused a table of another kind.
    return state.value(SimulatedLocationService::kClientsKey).toMap();
}

} // namespace

const QString SimulatedLocationService::kEnabledKey = QStringLiteral("Enabled");
const QString SimulatedLocationService::kClientsKey = QStringLiteral("Clients");
const QString SimulatedLocationService::kEntityClassKey = QStringLiteral("EntityClass");
const QString SimulatedLocationService::kAuthorizedKey = QStringLiteral("Authorized");

// The recording is built from the members, since the arguments have been moved from by then;
// m_machine and m_clock must therefore be declared before it.
SimulatedLocationService::SimulatedLocationService(Machine machine, std::shared_ptr<Platform::Clock> clock)
    : m_machine(std::move(machine))
    , m_clock(std::move(clock))
    , m_accessRecording(std::make_shared<SimulatedLocationAccessRecording>(m_machine, m_clock))
{
}

QString SimulatedLocationService::clientKey(const QString& key, bool resolved) const
{
    // Other keys, such as a bare bundle identifier, hold no path and are the same in both forms.
    if (!key.startsWith(kBundleClientKeyPrefix))
        return key;
    const QString path = key.mid(kBundleClientKeyPrefix.size());
    return kBundleClientKeyPrefix + (resolved ? m_machine.resolvedPath(path) : m_machine.storedPath(path));
}

QVariantMap SimulatedLocationService::clientInfo(QVariantMap info, bool resolved) const
{
    // A value of another kind stays as it is, for the typed reads to say.
    for (const QString& key : {kBundlePathKey, kExecutableKey}) {
        // The map is a copy, so the caller's entry keeps its own form while the two path values
        // are converted here.
        const auto found = info.find(key);
        if (found != info.end() && found->typeId() == QMetaType::QString)
            *found = resolved ? m_machine.resolvedPath(found->toString()) : m_machine.storedPath(found->toString());
    }
    return info;
}

// Finds the key an entry is stored under, given either form: first the exact key, then one whose
// resolved form equals it. Without the second step, a key taken from clients() could add a second
// entry for the same bundle. When nothing matches, the result is the stored form for a new entry,
// so callers that need an existing one must still check for it.
QString SimulatedLocationService::storedKeyOf(const QVariantMap& clients, const QString& key) const
{
    if (clients.contains(key))
        return key;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (clientKey(it.key(), true) == key)
            return it.key();
    }
    return clientKey(key, false);
}

std::shared_ptr<Platform::LocationAccessRecorder> SimulatedLocationService::makeAccessRecorder()
{
    // Each handle is counted, but all share one recording, so their work queues on the same
    // thread.
    m_accessRecording->countHandle();
    return std::make_shared<SimulatedLocationAccessRecorder>(m_accessRecording);
}

// Gives the whole state, or nothing when it cannot be read. It takes no lock itself: the caller
// holds m_mutex.
std::optional<QVariantMap> SimulatedLocationService::load() const
{
    StateFile::Contents state = StateFile(m_machine.locationFile()).read();
    if (state.error)
        return std::nullopt;
    return std::move(state.values);
}

// Runs one edit of the state. The edit returns false to call itself off, for example when the
// client is unknown; the result is then false with no warning and no error text, unless the state
// file itself failed. Callers that need a reason must therefore allow for an empty one.
bool SimulatedLocationService::change(const std::function<bool(QVariantMap&)>& apply, QString* error)
{
    QMutexLocker lock(&m_mutex);
    bool applied = false;
    std::optional<QString> refused;
    std::optional<QString> failure = StateFile(m_machine.locationFile()).update([&](QVariantMap& state) {
        // A table of another kind would read as empty in the edit and be overwritten by it, so the
        // change is refused first. A missing table is fine.
        if (state.contains(kClientsKey) && state.value(kClientsKey).typeId() != QMetaType::QVariantMap) {
            refused = QStringLiteral("cannot read %1: the clients are not a dictionary").arg(m_machine.locationFile());
            return false;
        }
        if (!apply(state))
            return false;
        // Looked at only once the edit has agreed, so an edit that calls itself off leaves the
        // planned failure for the next one. The exchange clears it, so it strikes once.
        if (std::exchange(m_failNextWrite, false)) {
            refused = QStringLiteral("the location daemon did not take the change");
            return false;
        }
        applied = true;
        return true;
    });
    // A failure of the state file itself takes precedence over a refusal noted inside the edit.
    if (!failure)
        failure = refused;
    if (failure) {
        qCWarning(lcLocation).noquote() << *failure;
        if (error)
            *error = *failure;
        return false;
    }
    return applied;
}

void SimulatedLocationService::failNextWrite()
{
    QMutexLocker lock(&m_mutex);
    m_failNextWrite = true;
}

void SimulatedLocationService::holdStateReads()
{
    // Of the queries, only locationServicesEnabled() enters this call; clients() and what builds
    // on it are not held.
    m_calls.hold(Call::stateRead);
}

void SimulatedLocationService::releaseStateReads()
{
    m_calls.release(Call::stateRead);
}

// ---- queries ---------------------------------------------------------------------------------

bool SimulatedLocationService::locationServicesEnabled() const
{
    // Entered before the mutex is taken, so a wait in here does not block changes or other reads.
    m_calls.enter(Call::stateRead);
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariantMap> state = load();
    if (!state)
        return false;  // a daemon that cannot read its state gives nobody the location
    // The fallback is true: without a stored switch, location services count as on.
    return StoredValue::boolean(state->value(kEnabledKey), true, m_machine.locationFile(), kEnabledKey);
}

std::optional<QVariantMap> SimulatedLocationService::clients() const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariantMap> state = load();
    if (!state)
        return std::nullopt;
    // No table at all gives no result without a word, while one of another kind is logged first.
    // An empty result therefore does not always mean an unreadable file.
    const QVariant clients = state->value(kClientsKey);
    if (clients.typeId() != QMetaType::QVariantMap) {
        if (clients.isValid())
            qCWarning(lcLocation).noquote() << "the clients in" << m_machine.locationFile() << "cannot be read";
        return std::nullopt;
    }
    const QVariantMap stored = clients.toMap();
    QVariantMap resolved;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariant info = it.value();
        // An entry that is not a dictionary is passed on unchanged. Two stored keys that resolve
        // to the same path become one entry here, and the later in key order wins.
        resolved.insert(clientKey(it.key(), true),
                        info.typeId() == QMetaType::QVariantMap ? QVariant(clientInfo(info.toMap(), true)) : info);
    }
    return resolved;
}

bool SimulatedLocationService::isAuthorized(const QVariantMap& client) const
{
    return StoredValue::boolean(client.value(kAuthorizedKey), false, m_machine.locationFile(), kAuthorizedKey);
}

int SimulatedLocationService::primaryEntityClass(const QVariantMap& client) const
{
    const qint64 entityClass = StoredValue::integer(client.value(kEntityClassKey), 0, m_machine.locationFile(), kEntityClassKey);
    // The range is checked before the cast, so -1 and 2147483648 both give 0 instead of a wrapped
    // number.
    return entityClass >= 0 && entityClass <= std::numeric_limits<int>::max() ? int(entityClass) : 0;
}

std::optional<QDateTime> SimulatedLocationService::lastUseDate(const QVariantMap& client) const
{
    // A time of another kind is said, never taken for none.
    const auto time = [&](const QString& key) {
        const std::optional<double> seconds = StoredValue::real(client.value(key), m_machine.locationFile(), key);
        return seconds ? dateFromReferenceSeconds(*seconds) : std::nullopt;
    };
    // A stop time decides even when a start time is there too: started at 100 and stopped at 160
    // gives the date for 160. With a start time alone, the client counts as in use and the answer
    // is the current time.
    if (std::optional<QDateTime> stopped = time(kTimeStoppedKey))
        return stopped;
    if (time(kTimeStartedKey))
        return m_clock->now();  // still receiving
    return std::nullopt;
}

int SimulatedLocationService::authorizationStatusForBundlePath(const QString& path) const
{
    const std::optional<QVariantMap> all = clients();
    // An empty path is turned away because it would match a client whose bundle path is empty or
    // whose key is the bare prefix.
    if (!all || path.isEmpty())
        return kStatusUnknownPath;
    int status = kStatusUnknownPath;
    for (auto it = all->cbegin(); it != all->cend(); ++it) {
        const QVariantMap info = it.value().toMap();
        if (!matchesPath(it.key(), info, path))
            continue;
        // One authorized match settles the answer at once. A match that is not authorized is only
        // remembered, so with one denied and one allowed client for the same path the result is
        // authorized, whatever their order.
        if (isAuthorized(info))
            return kStatusAuthorized;
        status = kStatusNotAuthorized;
    }
    return status;
}

// ---- changes -----------------------------------------------------------------------------------

bool SimulatedLocationService::setLocationServicesEnabled(bool enabled,
                                                          std::shared_ptr<Platform::Authorization> authorization)
{
    // An authorization counts only with a user name and at least one granted right; a null one is
    // refused as well.
    if (!authorization || authorization->userName().isEmpty() || authorization->grantedRights().isEmpty()) {
        qCWarning(lcLocation) << "location services switch refused: no administrator's authorization";
        return false;
    }
    return setEnabled(enabled);
}

// Asks for no authorization: that check belongs to setLocationServicesEnabled(), which calls this
// after it has passed.
bool SimulatedLocationService::setEnabled(bool enabled, QString* error)
{
    return change([enabled](QVariantMap& state) {
        state.insert(kEnabledKey, enabled);
        return true;
    }, error);
}

// Stores the decision for all clients that the predicate accepts, or adds newClient under newKey
// when there is none. The predicate sees resolved paths, while the entries are changed in their
// stored form. The new client's other fields, its class among them, never touch an existing entry.
bool SimulatedLocationService::authorizeMatching(bool authorized, const ClientMatch& matches, const QString& newKey,
                                                 QVariantMap newClient)
{
    return change([&](QVariantMap& state) {
        QVariantMap clients = clientsOf(state);
        bool found = false;
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            // A client whose value is not a dictionary reads as an empty map, so only its key can
            // match, and its value then becomes a dictionary holding just the decision.
            QVariantMap info = it.value().toMap();
            if (!matches(clientKey(it.key(), true), clientInfo(info, true)))
                continue;
            info.insert(kAuthorizedKey, authorized);
            // Only the value changes, never the set of keys, so the loop can go on to further
            // matches.
            it.value() = info;
            found = true;
        }
        if (!found) {
            // The daemon keeps the decision for a client it has not met yet.
            newClient.insert(kAuthorizedKey, authorized);
            clients.insert(clientKey(newKey, false), clientInfo(newClient, false));
        }
        state.insert(kClientsKey, clients);
        return true;
    });
}

bool SimulatedLocationService::setAuthorizationForBundleIdentifier(bool authorized, const QString& bundleIdentifier)
{
    if (!isUsableIdentifier(bundleIdentifier))
        return false;
    // Matches by the identifier in the entry, not by key, so several clients with the same
    // identifier all change. A new client uses the bare identifier as its key, which clientKey()
    // leaves as it is.
    return authorizeMatching(
        authorized, [&](const QString&, const QVariantMap& info) { return text(info, kBundleIdKey) == bundleIdentifier; },
        bundleIdentifier, {{kBundleIdKey, bundleIdentifier}, {kEntityClassKey, qint64(kEntityClassApp)}});
}

bool SimulatedLocationService::setAuthorizationForBundlePath(bool authorized, const std::optional<QString>& path)
{
    if (!path)
        return false;
    return setAuthorizationForPath(authorized, *path, kEntityClassApp, std::nullopt);
}

bool SimulatedLocationService::setAuthorizationForBundle(bool authorized, const Platform::Bundle& bundle)
{
    std::optional<QString> identifier = text(bundle.info, Platform::Bundle::kIdentifierKey);
    // Differs from the path variant only for a client not met yet: that one is added as a system
    // service and, where known, with its identifier.
    return setAuthorizationForPath(authorized, bundle.path, kEntityClassSystemService, identifier);
}

bool SimulatedLocationService::setAuthorizationForPath(bool authorized, const QString& path, int newClientClass,
                                                       const std::optional<QString>& bundleIdentifier)
{
    if (!isUsableIdentifier(path))
        return false;
    QVariantMap newClient{{kBundlePathKey, path}, {kEntityClassKey, qint64(newClientClass)}};
    // An identifier with control characters is left out, but the decision for the path is still
    // stored.
    if (bundleIdentifier && !hasControlCharacters(*bundleIdentifier))
        newClient.insert(kBundleIdKey, *bundleIdentifier);
    return authorizeMatching(
        authorized, [&](const QString& key, const QVariantMap& info) { return matchesPath(key, info, path); },
        kBundleClientKeyPrefix + path, newClient);
}

bool SimulatedLocationService::addClient(const Client& client, QString* error)
{
    // Absent texts stand in as empty ones so that one check covers all four; the key must pass the
    // stricter test as well.
    const QStringList texts{client.key, client.bundlePath.value_or(QString()), client.bundleIdentifier.value_or(QString()),
                            client.executable.value_or(QString())};
    if (!isUsableIdentifier(client.key) || std::any_of(texts.begin(), texts.end(), hasControlCharacters)) {
        if (error)
            *error = QStringLiteral("a location client's key and paths are texts without control characters");
        return false;
    }
    QVariantMap info{{kEntityClassKey, qint64(client.entityClass)}, {kAuthorizedKey, client.authorized}};
    // Optional fields are stored only when given, since an entry that is present means something:
    // a stop time, for one, decides lastUseDate().
    if (client.bundlePath)
        info.insert(kBundlePathKey, *client.bundlePath);
    if (client.bundleIdentifier)
        info.insert(kBundleIdKey, *client.bundleIdentifier);
    if (client.executable)
        info.insert(kExecutableKey, *client.executable);
    if (client.whitelisted)
        info.insert(kWhitelistedKey, qint64(1));
    if (client.stopped)
        info.insert(kTimeStoppedKey, referenceSeconds(*client.stopped));
    if (client.started)
        info.insert(kTimeStartedKey, referenceSeconds(*client.started));
    return change([&](QVariantMap& state) {
        QVariantMap clients = clientsOf(state);
        // An existing client is replaced as a whole: fields it had that are not given now are
        // gone. Using the stored key keeps a resolved path from adding the bundle twice.
        clients.insert(storedKeyOf(clients, client.key), clientInfo(info, false));
        state.insert(kClientsKey, clients);
        return true;
    }, error);
}

bool SimulatedLocationService::addClient(const QString& key, const QString& bundlePath, int entityClass,
                                         bool authorized, QString* error)
{
    Client client;
    client.key = key;
    // An empty path means none here. Passed on as a value, it would be stored as an empty bundle
    // path.
    if (!bundlePath.isEmpty())
        client.bundlePath = bundlePath;
    client.entityClass = entityClass;
    client.authorized = authorized;
    return addClient(client, error);
}

bool SimulatedLocationService::setClientAuthorized(const QString& key, bool authorized, QString* error)
{
    return change([&](QVariantMap& state) {
        QVariantMap clients = clientsOf(state);
        const QString stored = storedKeyOf(clients, key);
        // Unlike authorizeMatching(), an unknown client is not added: the edit calls itself off
        // and the caller gets false without an error text.
        if (!clients.contains(stored))
            return false;
        QVariantMap info = clients.value(stored).toMap();
        info.insert(kAuthorizedKey, authorized);
        clients.insert(stored, info);
        state.insert(kClientsKey, clients);
        return true;
    }, error);
}

bool SimulatedLocationService::removeClient(const QString& key, QString* error)
{
    return change([&](QVariantMap& state) {
        QVariantMap clients = clientsOf(state);
        // Nothing removed means the key is unknown in either form, so the edit is called off and
        // the result is false.
        if (clients.remove(storedKeyOf(clients, key)) == 0)
            return false;
        state.insert(kClientsKey, clients);
        return true;
    }, error);
}

} // namespace Simulated
