/*
 * Keeps profile settings in one state file and escrowed recovery keys in a second, with one mutex
 * for both. Readers copy the contents under the lock and mostly interpret them after releasing it;
 * writers change only their own key inside an update callback, so the other settings stay.
 * Installing and removing a type share change(), which also posts the notification. The
 * redirection and failure setters decide what the two recovery key methods answer later.
 */
#include "SimulatedConfigurationProfiles.h"

#include "StoredValue.h"

#include "Platform/NotificationCenter.h"

#include <QRegularExpression>

#include <algorithm>

namespace Simulated {

const QString SimulatedConfigurationProfiles::kInstalledTypesKey = QStringLiteral("InstalledTypes");
const QString SimulatedConfigurationProfiles::kAccessibilityKey = QStringLiteral("AccessibilityManagedBundleIdentifiers");

SimulatedConfigurationProfiles::SimulatedConfigurationProfiles(const Machine& machine,
                                                               std::shared_ptr<Platform::NotificationCenter> distributedCenter)
    : m_file(machine.path(QStringLiteral("profiles.plist")))
    , m_escrowed(machine.path(QStringLiteral("escrowedkeys.plist")))
    , m_distributedCenter(std::move(distributedCenter))
{
}

QStringList SimulatedConfigurationProfiles::installedTypes() const
{
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_file.read();
    }
    QStringList types;
    // Entries that are not strings are skipped without spoiling the rest: a list of "a", 5 and "b"
    // gives "a" and "b".
    for (const QVariant& type : contents.list(kInstalledTypesKey).value_or(QVariantList()))
        if (type.typeId() == QMetaType::QString)
            types.append(type.toString());
    return types;
}

bool SimulatedConfigurationProfiles::areSystemPolicyRuleProfilesInstalled() const
{
    // The comparison is exact and case-sensitive, and an empty list answers false.
    return installedTypes().contains(kSystemPolicyRuleType);
}

bool SimulatedConfigurationProfiles::install(const QString& type, QString* error)
{
    return change(type, true, error);
}

bool SimulatedConfigurationProfiles::remove(const QString& type, QString* error)
{
    return change(type, false, error);
}

bool SimulatedConfigurationProfiles::change(const QString& type, bool installed, QString* error)
{
    // Declared outside the block so that the result outlives the lock and the post can wait until
    // the mutex is free.
    bool written = false;
    {
        QMutexLocker lock(&m_mutex);
        written = succeeded(m_file.update([&type, installed](QVariantMap& values) {
            QVariantList types = values.value(kInstalledTypesKey).toList();
            // Taking the type out first keeps it from being listed twice. Installing A into [A, B]
            // gives [B, A], and removing a type that is not there leaves the list as it was.
            types.removeAll(type);
            if (installed)
                types.append(type);
            values.insert(kInstalledTypesKey, types);
            return true;
        }),
                            error);
    }
    // Posted without the lock, because a receiver that calls installedTypes() from its handler
    // would otherwise block on a mutex its own thread holds. The condition is the success of the
    // write, not whether the list changed.
    if (written)
        m_distributedCenter->post(kChangedNotification, {{kProfileTypesKey, QStringList{type}}});
    return written;
}

bool SimulatedConfigurationProfiles::isValidBundleIdentifier(const QString& identifier)
{
    // A dot is accepted only between two parts that are not empty: "a.b-1" matches, while ".a",
    // "a..b" and the empty text do not. The pattern is static so that it is built once.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    return identifier.size() <= 255 && pattern.match(identifier).hasMatch();
}

std::optional<QStringList> SimulatedConfigurationProfiles::managedAccessibilityBundleIdentifiers() const
{
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_file.read();
    }
    std::optional<QStringList> identifiers = contents.texts(kAccessibilityKey);
    // One malformed identifier discards the whole list, so a caller never acts on part of a
    // setting. An empty list passes, since all_of over nothing is true.
    if (identifiers && !std::all_of(identifiers->cbegin(), identifiers->cend(), isValidBundleIdentifier)) {
        qCWarning(lcMachineState).noquote()
            << QStringLiteral("%1: %2 holds a malformed bundle identifier").arg(contents.path, kAccessibilityKey);
        return std::nullopt;
    }
    return identifiers;
}

bool SimulatedConfigurationProfiles::setManagedAccessibilityBundleIdentifiers(
    const std::optional<QStringList>& identifiers, QString* error)
{
    // Checked before the lock is taken and the file is touched. An empty list passes here and is
    // stored as a setting of its own, which differs from no list at all.
    if (identifiers && !std::all_of(identifiers->cbegin(), identifiers->cend(), isValidBundleIdentifier)) {
        if (error)
            *error = QStringLiteral("not a bundle identifier (letters, digits, '-' and '.')");
        return false;
    }
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        // No list removes the key, so that the reader finds no setting instead of an empty one.
        if (identifiers)
            values.insert(kAccessibilityKey, QVariant(*identifiers));
        else
            values.remove(kAccessibilityKey);
        return true;
    }),
                     error);
}

namespace {

const QString kRedirectionKey = QStringLiteral("EscrowRedirection");
const QString kModeKey = QStringLiteral("Mode");
// Used in both files, in the redirection dictionary and in each escrowed entry, so a new name
// would make the stored data of both unreadable.
const QString kLocationKey = QStringLiteral("Location");
const QString kErrorKey = QStringLiteral("Error");
const QString kEscrowFailsKey = QStringLiteral("EscrowFails");
const QString kEscrowedKey = QStringLiteral("Escrowed");
const QString kKeyKey = QStringLiteral("Key");
const QString kDateKey = QStringLiteral("Date");

// The redirection answers pass their result value as the code as well, while escrowRecoveryKey()
// passes kEscrowFailed.
Platform::Error profileError(int code, const QString& message)
{
    return {QStringLiteral("ConfigurationProfiles"), code, message};
}

} // namespace

Platform::ConfigurationProfiles::EscrowRedirection
SimulatedConfigurationProfiles::personalRecoveryKeyEscrowRedirection() const
{
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_file.read();
    }
    EscrowRedirection answer;
    // Tested first, because a file that cannot be read would otherwise look like one without a
    // redirection.
    if (contents.error) {
        answer.result = EscrowRedirection::failed;
        answer.error = profileError(EscrowRedirection::failed, *contents.error);
        return answer;
    }
    // Without a dictionary the mode is empty, no branch below matches and the answer keeps its
    // initial values. An unknown mode word ends the same way.
    const QVariantMap redirection = contents.dictionary(kRedirectionKey).value_or(QVariantMap());
    const QString mode = StoredValue::text(redirection.value(kModeKey), QString(), contents.path, kModeKey);
    const QString errorText = StoredValue::text(redirection.value(kErrorKey), QString(), contents.path, kErrorKey);
    if (mode == QLatin1String("location")) {
        answer.result = EscrowRedirection::redirected;
        answer.location = StoredValue::text(redirection.value(kLocationKey), QString(), contents.path, kLocationKey);
    } else if (mode == QLatin1String("broken")) {
        // The location stays unset; the result says redirected and the error tells why there is
        // nowhere to send the key.
        answer.result = EscrowRedirection::redirected;
        answer.error = profileError(EscrowRedirection::redirected, errorText);
    } else if (mode == QLatin1String("error")) {
        answer.result = EscrowRedirection::failed;
        answer.error = profileError(EscrowRedirection::failed, errorText);
    }
    return answer;
}

std::optional<Platform::Error> SimulatedConfigurationProfiles::escrowRecoveryKey(const QString& key,
                                                                                 const QString& location)
{
    // Held across the check of the failure switch and the append, so setEscrowFails() cannot come
    // between them.
    QMutexLocker lock(&m_mutex);
    // The switch is looked at before the arguments, so when it is on, an empty key also gets this
    // message.
    if (m_file.read().boolean(kEscrowFailsKey).value_or(false))
        return profileError(kEscrowFailed, QStringLiteral("The recovery key could not be sent to %1.").arg(location));
    if (key.isEmpty() || location.isEmpty())
        return profileError(kEscrowFailed, QStringLiteral("There is no recovery key or no location to escrow it to."));
    if (const std::optional<QString> failure = m_escrowed.update([&](QVariantMap& values) {
            // The list only grows: escrowing the same key to the same location again adds a second
            // entry with its own date. Appending is what makes escrowedKeys() list the oldest
            // first.
            QVariantList escrowed = values.value(kEscrowedKey).toList();
            escrowed.append(QVariantMap{
                {kLocationKey, location}, {kKeyKey, key}, {kDateKey, QDateTime::currentDateTimeUtc()}});
            values.insert(kEscrowedKey, escrowed);
            return true;
        }))
        return profileError(kEscrowFailed, *failure);
    return std::nullopt;
}

bool SimulatedConfigurationProfiles::setEscrowRedirection(RedirectionMode mode, const QString& location,
                                                          const QString& errorText, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        // Each case replaces or removes the whole dictionary, so nothing of an earlier mode is
        // left: going from location to error drops the stored location. Arguments the mode has no
        // use for are ignored.
        switch (mode) {
        case RedirectionMode::none: values.remove(kRedirectionKey); break;
        case RedirectionMode::location:
            values.insert(kRedirectionKey, QVariantMap{{kModeKey, QStringLiteral("location")}, {kLocationKey, location}});
            break;
        case RedirectionMode::broken:
        case RedirectionMode::error:
            // Both modes store the same shape and differ only in the word, which decides between
            // redirected and failed when it is read back.
            values.insert(kRedirectionKey,
                          QVariantMap{{kModeKey, mode == RedirectionMode::broken ? QStringLiteral("broken")
                                                                                  : QStringLiteral("error")},
                                      {kErrorKey, errorText}});
            break;
        }
        return true;
    }),
                     error);
}

bool SimulatedConfigurationProfiles::setEscrowFails(bool fails, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([fails](QVariantMap& values) {
        // False is stored rather than the key removed; escrowRecoveryKey() treats both alike.
        values.insert(kEscrowFailsKey, fails);
        return true;
    }),
                     error);
}

QList<SimulatedConfigurationProfiles::Escrowed> SimulatedConfigurationProfiles::escrowedKeys() const
{
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_escrowed.read();
    }
    // Filled from the location and date alone, so the key text of an entry does not leave this
    // method.
    QList<Escrowed> out;
    // An entry of another kind, or a location or a date of another kind, is left out (said).
    for (const QVariant& entry : contents.list(kEscrowedKey).value_or(QVariantList())) {
        const std::optional<QVariantMap> map = StoredValue::dictionary(entry, contents.path, kEscrowedKey);
        if (!map)
            continue;
        const std::optional<QString> location = StoredValue::text(map->value(kLocationKey), contents.path, kLocationKey);
        const std::optional<QVariant> date = StoredValue::read(map->value(kDateKey), StoredValue::Kind::Date, contents.path, kDateKey);
        if (location && date)
            out.append({*location, date->toDateTime()});
    }
    return out;
}

} // namespace Simulated
