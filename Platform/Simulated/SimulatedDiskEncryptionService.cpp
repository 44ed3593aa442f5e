/*
 * Keeps one simulated data volume's encryption state in volume.plist and answers the platform's
 * disk-encryption calls from it. Callers get a handle from open, and each handle call goes
 * straight to the shared service, so handles hold no state of their own. Changes to the volume go
 * through updateVolume, which writes under a mutex and then posts a notification. Conversions have
 * no timer: an entry stores how much time was left at a given moment, and conversionOf works out
 * the present progress from the clock at each read. Recovery keys live in the recovery state,
 * passwords in the directory service, and the peer count in the trust circle.
 */
#include "SimulatedDiskEncryptionService.h"
#include "StoredValue.h"

#include "SimulatedDirectoryService.h"
#include "SimulatedTrustCircle.h"
#include "SimulatedVolumeRecovery.h"

#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Secret.h"

#include <algorithm>

namespace Simulated {

// Set when a conversion starts, not when it ends, so it tells which state the volume is in or
// heading for. Whether work is still under way comes from the conversion entry alone.
const QString SimulatedDiskEncryptionService::kEncryptionEnabledKey = QStringLiteral("EncryptionEnabled");

namespace {

const QString kEscrowAllowedKey = QStringLiteral("EscrowAllowed");
// Holds a nested dictionary with the five keys below. A missing or empty dictionary means no
// conversion, and so does one whose time has run out.
const QString kConversionKey = QStringLiteral("Conversion");
const QString kKindKey = QStringLiteral("Kind");
const QString kSubstateKey = QStringLiteral("Substate");
const QString kRemainingKey = QStringLiteral("RemainingMilliseconds");
// The clock reading, in milliseconds since the epoch, at which the remaining time was true. It
// counts only while the substate is running.
const QString kSinceKey = QStringLiteral("SinceMilliseconds");
const QString kTotalKey = QStringLiteral("TotalMilliseconds");
const QString kNameKey = QStringLiteral("Name");
const QString kVolumeFile = QStringLiteral("volume.plist");

using Substate = SimulatedDiskEncryptionService::Substate;
// One table serves both directions, so writing and reading cannot drift apart. A new substate
// needs a row here: without one it is stored as an empty name and reads back as pausedUnknown.
const std::pair<Substate, QString> kSubstateNames[] = {
    {Substate::running, QStringLiteral("running")},
    {Substate::pausedOnBattery, QStringLiteral("battery")},
    {Substate::pausedThermal, QStringLiteral("thermal")},
    {Substate::pausedUnknown, QStringLiteral("unknown")},
};

QString substateName(Substate substate)
{
    for (const auto& [value, name] : kSubstateNames) {
        if (value == substate)
            return name;
    }
    return QString();
}

// Gives none for a name outside the table, which leaves the fallback to the caller.
std::optional<Substate> substateNamed(const QString& name)
{
    for (const auto& [value, known] : kSubstateNames) {
        if (known == name)
            return value;
    }
    return std::nullopt;
}

Platform::Error makeError(int code, const QString& message)
{
    return {QString::fromLatin1(Platform::DiskEncryptionService::errorDomain), code, message};
}

// Returns false in every case, so that a bool method can report and leave in one statement. A null
// error is allowed and drops the message.
bool fail(Platform::Error* error, int code, const QString& message)
{
    if (error)
        *error = makeError(code, message);
    return false;
}

} // namespace

// Shares ownership of the service, so the service outlives each open handle. Two handles see each
// other's changes at once, since both ask the same object.
class SimulatedDiskEncryptionHandle final : public Platform::DiskEncryptionHandle {
public:
    explicit SimulatedDiskEncryptionHandle(std::shared_ptr<SimulatedDiskEncryptionService> service)
        : m_service(std::move(service))
    {
    }

    // An unreadable state reads as a volume that is not encrypted (and is logged).
    Status status() const override { return m_service->readStatus(nullptr).value_or(Status{}); }
    std::optional<Platform::RecoveryKey> recoveryKey(Platform::RecoveryMechanism mechanism,
                                                     Platform::Error* error) const override
    {
        return m_service->recoveryKey(mechanism, error);
    }
    QList<Platform::DiskEncryptionUser> usersWithEmptyPasswords() const override
    {
        return m_service->usersWithEmptyPasswords();
    }
    std::optional<Platform::RecoveryKey> createRecoveryKey(const std::optional<QString>& text,
                                                           const Platform::DiskEncryptionCredentials& credentials,
                                                           Platform::RecoveryMechanism mechanism,
                                                           Platform::Error* error) override
    {
        return m_service->createRecoveryKey(text, credentials, mechanism, error);
    }
    bool deleteRecoveryKey(const Platform::DiskEncryptionCredentials& credentials,
                           Platform::RecoveryMechanism mechanism, Platform::Error* error) override
    {
        return m_service->deleteRecoveryKey(credentials, mechanism, error);
    }
    // The list is filled only when enabling is refused because of users without a password;
    // otherwise it is left as the caller passed it.
    bool enable(const Platform::DiskEncryptionCredentials& credentials, Platform::Error* error,
                QList<Platform::DiskEncryptionUser>* usersWithEmptyPasswords) override
    {
        return m_service->convert(true, credentials, error, usersWithEmptyPasswords);
    }
    // Passes no list, because decrypting does not look at users without a password.
    bool disable(const Platform::DiskEncryptionCredentials& credentials, Platform::Error* error) override
    {
        return m_service->convert(false, credentials, error, nullptr);
    }

private:
    std::shared_ptr<SimulatedDiskEncryptionService> m_service;
};

// The system center may be null, and then changes are not announced. The directory, trust circle,
// clock and recovery state are used without a check and must be given.
SimulatedDiskEncryptionService::SimulatedDiskEncryptionService(const Machine& machine,
                                                               std::shared_ptr<SimulatedDirectoryService> directory,
                                                               std::shared_ptr<SimulatedTrustCircle> trustCircle,
                                                               std::shared_ptr<Platform::Clock> clock,
                                                               std::shared_ptr<SimulatedVolumeRecovery> recovery,
                                                               std::shared_ptr<Platform::NotificationCenter> systemCenter)
    : m_volume(machine.path(kVolumeFile))
    , m_directory(std::move(directory))
    , m_trustCircle(std::move(trustCircle))
    , m_clock(std::move(clock))
    , m_recovery(std::move(recovery))
    , m_systemCenter(std::move(systemCenter))
{
}

QString SimulatedDiskEncryptionService::mechanismName(Platform::RecoveryMechanism mechanism)
{
    return SimulatedVolumeRecovery::mechanismName(mechanism);
}

std::optional<Platform::RecoveryMechanism> SimulatedDiskEncryptionService::mechanismNamed(const QString& name)
{
    return SimulatedVolumeRecovery::mechanismNamed(name);
}

// Called by updateVolume after its lock is released, so an observer that changes the volume in
// response does not meet a mutex held by its own thread.
void SimulatedDiskEncryptionService::announce() const
{
    if (m_systemCenter)
        m_systemCenter->post(kVolumeChangedNotification);
}

// The change function edits the values in place and returns whether there is something to store.
// Returning false is no failure: the method still returns true but posts nothing, so callers that
// need to know why must carry that out in a captured variable, as convert and pauseConversion do.
// The function runs with m_writeMutex held and must not call updateVolume again.
bool SimulatedDiskEncryptionService::updateVolume(const std::function<bool(QVariantMap&)>& change, QString* error)
{
    bool changed = false;
    std::optional<QString> failure;
    {
        QMutexLocker lock(&m_writeMutex);
        failure = m_volume.update([&](QVariantMap& values) {
            changed = change(values);
            return changed;
        });
    }
    // Tested before the announcement, because the function may have returned true and the write
    // still have failed; observers hear only of stored changes.
    if (!succeeded(failure, error))
        return false;
    if (changed)
        announce();
    return true;
}

// Knows a single volume, and its path must match exactly. The service must be owned by a
// shared_ptr, since the handle is made from shared_from_this.
std::shared_ptr<Platform::DiskEncryptionHandle> SimulatedDiskEncryptionService::open(const QString& volumePath,
                                                                                    Platform::Error* error)
{
    if (m_controls.enter(Call::open)) {
        fail(error, serviceUnavailable, QStringLiteral("the disk-encryption service cannot be reached"));
        return nullptr;
    }
    if (volumePath != kDataVolumePath) {
        fail(error, noSuchVolume, QStringLiteral("no volume is mounted at %1").arg(volumePath));
        return nullptr;
    }
    return std::make_shared<SimulatedDiskEncryptionHandle>(shared_from_this());
}

// Reads volume.plist once, so the enabled flag and the conversion come from the same moment. A
// missing flag counts as false. Failing to read either the volume or the trusted peers gives no
// status at all, rather than a partly filled one.
std::optional<Platform::DiskEncryptionHandle::Status> SimulatedDiskEncryptionService::readStatus(QString* error) const
{
    const StateFile::Contents volume = m_volume.read();
    if (volume.error) {
        if (error)
            *error = *volume.error;
        return std::nullopt;
    }
    Platform::DiskEncryptionHandle::Status status;
    status.enabled = volume.boolean(kEncryptionEnabledKey).value_or(false);
    status.escrowAllowed = volume.boolean(kEscrowAllowedKey).value_or(false);
    status.mechanisms = keyMechanisms();
    const std::optional<int> peers = m_trustCircle->trustedPeers(error);
    if (!peers)
        return std::nullopt;
    status.totalTrustedPeers = *peers;
    if (const std::optional<Conversion> conversion = conversionOf(volume.values)) {
        using Reported = Platform::DiskEncryptionHandle::Conversion;
        Reported reported;
        reported.kind = conversion->kind == ConversionKind::encrypt ? Reported::Kind::encrypting : Reported::Kind::decrypting;
        switch (conversion->substate) {
        case Substate::running: reported.state = Reported::State::running; break;
        case Substate::pausedOnBattery: reported.state = Reported::State::pausedOnBattery; break;
        case Substate::pausedThermal: reported.state = Reported::State::pausedThermal; break;
        case Substate::pausedUnknown: reported.state = Reported::State::pausedUnknown; break;
        }
        // If the clock now stands before the stored moment, the remaining time grows past the
        // total. With a total of 100000 and a clock 5 seconds behind, 105000 remain; taking the
        // larger value reports 0 percent instead of a negative one.
        const qint64 total = std::max(conversion->totalMilliseconds, conversion->remainingMilliseconds);
        // The division is sound because conversionOf returns only entries with time remaining, so
        // the total is above zero. For example, 20000 remaining of 100000 gives 80 percent and 20
        // seconds.
        reported.percentComplete = double(total - conversion->remainingMilliseconds) * 100.0 / double(total);
        reported.secondsRemaining = double(conversion->remainingMilliseconds) / 1000.0;
        status.conversion = reported;
    }
    return status;
}

Platform::RecoveryMechanisms SimulatedDiskEncryptionService::keyMechanisms() const
{
    return m_recovery->mechanisms();
}

const QString& SimulatedDiskEncryptionService::recoveryKeysFile() const
{
    return m_recovery->stateFile();
}

// An empty result has two meanings, told apart by the error: it is set when the key could not be
// read, and left untouched when the recovery state gives no reason, as for a key that does not
// exist.
std::optional<Platform::RecoveryKey> SimulatedDiskEncryptionService::recoveryKey(Platform::RecoveryMechanism mechanism,
                                                                                 Platform::Error* error) const
{
    if (m_controls.enter(Call::recoveryKey)) {
        fail(error, stateUnavailable, QStringLiteral("the recovery key cannot be read"));
        return std::nullopt;
    }
    QString reason;
    const std::optional<QString> text = m_recovery->key(mechanism, &reason);
    if (!text) {
        if (!reason.isEmpty())
            fail(error, stateUnavailable, reason);
        return std::nullopt;
    }
    return Platform::RecoveryKey{mechanism, *text};
}

// A user without a full name is shown by the short name, so the display name is not left blank.
QList<Platform::DiskEncryptionUser> SimulatedDiskEncryptionService::usersWithEmptyPasswords() const
{
    QList<Platform::DiskEncryptionUser> users;
    for (const Platform::UserRecord& user : m_directory->usersWithoutPassword())
        users.append({user.name, user.fullName.isEmpty() ? user.name : user.fullName});
    return users;
}

// Requires an existing administrator with a non-empty password that verifies. The conditions stop
// at the first that fails, so the hash check runs only for a plausible user. All causes give the
// same error, which does not tell which one applied.
bool SimulatedDiskEncryptionService::checkCredentials(const Platform::DiskEncryptionCredentials& credentials,
                                                      Platform::Error* error) const
{
    const std::optional<Platform::UserRecord> user = m_directory->user(credentials.shortName);
    QByteArray password = credentials.password.toUtf8();
    const bool valid = user && user->isAdministrator && !password.isEmpty()
        && m_directory->verifyPassword(credentials.shortName, password);
    // The UTF-8 copy is wiped before the result is looked at, so that both outcomes clear it.
    Platform::wipe(password);
    if (!valid)
        return fail(error, credentialsRefused, QStringLiteral("the credentials are not an administrator's"));
    return true;
}

// Stores the caller's text as the key, or a newly made one when the text is missing or empty. The
// returned key carries the secret text, and wiping it is then up to the caller.
std::optional<Platform::RecoveryKey> SimulatedDiskEncryptionService::createRecoveryKey(
    const std::optional<QString>& text, const Platform::DiskEncryptionCredentials& credentials,
    Platform::RecoveryMechanism mechanism, Platform::Error* error)
{
    if (m_controls.enter(Call::createRecoveryKey)) {
        fail(error, stateUnavailable, QStringLiteral("the recovery key cannot be made"));
        return std::nullopt;
    }
    if (!checkCredentials(credentials, error))
        return std::nullopt;
    Platform::RecoveryKey key{mechanism, text && !text->isEmpty() ? Platform::copySecret(*text)
                                                                   : SimulatedVolumeRecovery::newKeyText()};
    QString failure;
    if (!m_recovery->setKey(mechanism, key.text, &failure)) {
        // The key is not handed out on failure, so this is the last chance to clear its text.
        Platform::wipe(key.text);
        fail(error, stateUnavailable, failure);
        return std::nullopt;
    }
    return key;
}

bool SimulatedDiskEncryptionService::deleteRecoveryKey(const Platform::DiskEncryptionCredentials& credentials,
                                                       Platform::RecoveryMechanism mechanism, Platform::Error* error)
{
    if (m_controls.enter(Call::deleteRecoveryKey))
        return fail(error, stateUnavailable, QStringLiteral("the recovery key cannot be deleted"));
    if (!checkCredentials(credentials, error))
        return false;
    // Removing a key that is not there succeeds in the recovery state; this flag lets the method
    // report it as noSuchRecoveryKey instead.
    bool had = false;
    QString failure;
    if (!m_recovery->removeKey(mechanism, &had, &failure))
        return fail(error, stateUnavailable, failure);
    if (!had)
        return fail(error, noSuchRecoveryKey,
                    QStringLiteral("the volume has no %1 recovery key").arg(mechanismName(mechanism)));
    return true;
}

// Serves both enable and disable. The checks run in a fixed order: test control, credentials,
// users without a password (encrypting only), then the present state. An encrypted volume with
// such users therefore reports the users, not that it is encrypted already.
bool SimulatedDiskEncryptionService::convert(bool encrypt, const Platform::DiskEncryptionCredentials& credentials,
                                             Platform::Error* error,
                                             QList<Platform::DiskEncryptionUser>* usersWithEmptyPasswords)
{
    if (m_controls.enter(encrypt ? Call::enable : Call::disable))
        return fail(error, stateUnavailable,
                    encrypt ? QStringLiteral("the volume cannot be encrypted now")
                            : QStringLiteral("the volume cannot be decrypted now"));
    if (!checkCredentials(credentials, error))
        return false;
    if (encrypt) {
        // The parameter of the same name hides the method, hence the explicit this.
        const QList<Platform::DiskEncryptionUser> users = this->usersWithEmptyPasswords();
        if (!users.isEmpty()) {
            if (usersWithEmptyPasswords)
                *usersWithEmptyPasswords = users;
            return fail(error, DiskEncryptionService::usersHaveEmptyPasswords,
                        QStringLiteral("users have empty passwords: %1").arg(users.size()));
        }
    }
    bool alreadyThere = false;
    const QDateTime now = m_clock->now();
    QString failure;
    const bool written = updateVolume(
        [&](QVariantMap& values) {
            // Compared inside the update, so the check and the write happen under one lock and two
            // simultaneous calls cannot both start a conversion. A missing flag reads as false, so
            // disabling a new volume ends here as "not encrypted".
            alreadyThere = StoredValue::boolean(values.value(kEncryptionEnabledKey), false, m_volume.path(), kEncryptionEnabledKey)
                           == encrypt;
            if (alreadyThere)
                return false;
            values.insert(kEncryptionEnabledKey, encrypt);
            // Replaces an entry still in progress: enabling during a decryption starts a
            // full-length encryption instead of turning back from the point reached.
            values.insert(kConversionKey, conversionEntry(encrypt ? ConversionKind::encrypt : ConversionKind::decrypt,
                                                          kDefaultConversionSeconds * 1000,
                                                          kDefaultConversionSeconds * 1000, now, Substate::running));
            return true;
        },
        &failure);
    if (!written)
        return fail(error, stateUnavailable, failure);
    if (alreadyThere)
        return fail(error, alreadyInThatState,
                    encrypt ? QStringLiteral("the volume is encrypted already")
                            : QStringLiteral("the volume is not encrypted"));
    return true;
}

// Builds the entry that conversionOf reads back; the two must agree on keys and units. Remaining
// time and moment belong together, so whoever writes a new remaining time must pass the moment it
// was measured.
QVariantMap SimulatedDiskEncryptionService::conversionEntry(ConversionKind kind, qint64 remainingMilliseconds,
                                                            qint64 totalMilliseconds, const QDateTime& since,
                                                            Substate substate)
{
    return {{kKindKey, kind == ConversionKind::encrypt ? QStringLiteral("encrypt") : QStringLiteral("decrypt")},
            {kSubstateKey, substateName(substate)},
            {kRemainingKey, remainingMilliseconds},
            {kTotalKey, totalMilliseconds},
            {kSinceKey, since.toMSecsSinceEpoch()}};
}

// Turns the stored entry into its state at this moment without writing anything. A running entry
// with 60000 left, stored 40 seconds ago, gives 20000; a paused one still gives 60000. Works on
// the values passed in, so it can also be used inside an update.
std::optional<SimulatedDiskEncryptionService::Conversion> SimulatedDiskEncryptionService::conversionOf(
    const QVariantMap& values) const
{
    const QString& where = m_volume.path();
    const QVariantMap entry =
        StoredValue::dictionary(values.value(kConversionKey), where, kConversionKey).value_or(QVariantMap());
    if (entry.isEmpty())
        return std::nullopt;
    const auto text = [&](const QString& key) { return StoredValue::text(entry.value(key), QString(), where, key); };
    const auto number = [&](const QString& key) { return StoredValue::integer(entry.value(key), 0, where, key); };
    Conversion conversion;
    // Anything but "decrypt", a missing kind included, counts as encrypting.
    conversion.kind = text(kKindKey) == QLatin1String("decrypt") ? ConversionKind::decrypt : ConversionKind::encrypt;
    conversion.substate = substateNamed(text(kSubstateKey)).value_or(Substate::pausedUnknown);
    conversion.remainingMilliseconds = number(kRemainingKey);
    // An entry without its length counts from where it stands.
    conversion.totalMilliseconds = std::max(number(kTotalKey), conversion.remainingMilliseconds);
    // Only running entries use up time. A missing moment reads as 0, the epoch, so a running entry
    // without one has normally run out.
    if (conversion.substate == Substate::running)
        conversion.remainingMilliseconds -= m_clock->now().toMSecsSinceEpoch() - number(kSinceKey);
    // This is how a conversion ends by itself: the entry may stay in the file but no longer
    // counts, and nothing is written or announced at that point.
    if (conversion.remainingMilliseconds <= 0)
        return std::nullopt;
    return conversion;
}

// None means either no conversion or an unreadable file; only the second sets the error.
std::optional<SimulatedDiskEncryptionService::Conversion> SimulatedDiskEncryptionService::conversion(QString* error) const
{
    const StateFile::Contents volume = m_volume.read();
    if (volume.error) {
        if (error)
            *error = *volume.error;
        return std::nullopt;
    }
    return conversionOf(volume.values);
}

// Puts the volume straight into its final state. The conversion entry has to go too, or the volume
// would still report progress towards the state it was in before.
bool SimulatedDiskEncryptionService::setEnabled(bool enabled, QString* error)
{
    return updateVolume(
        [enabled](QVariantMap& values) {
            values.insert(kEncryptionEnabledKey, enabled);
            values.remove(kConversionKey);
            return true;
        },
        error);
}

bool SimulatedDiskEncryptionService::setEscrowAllowed(bool allowed, QString* error)
{
    return updateVolume(
        [allowed](QVariantMap& values) {
            values.insert(kEscrowAllowedKey, allowed);
            return true;
        },
        error);
}

bool SimulatedDiskEncryptionService::setVolumeName(const QString& name, QString* error)
{
    // Trimming serves the check only; a name with outer spaces is stored as given.
    if (name.trimmed().isEmpty() || hasControlCharacters(name)) {
        if (error)
            *error = QStringLiteral("a volume needs a name of printable characters");
        return false;
    }
    return updateVolume(
        [&name](QVariantMap& values) {
            values.insert(kNameKey, name);
            return true;
        },
        error);
}

// Static, so the name can be read from the machine alone, without building a service. A missing or
// empty name gives the default.
QString SimulatedDiskEncryptionService::volumeName(const Machine& machine)
{
    const std::optional<QString> name = StateFile(machine.path(kVolumeFile)).read().text(kNameKey);
    return name && !name->isEmpty() ? *name : kDefaultVolumeName;
}

// The mechanisms are kept by the recovery state, not in volume.plist, so this goes past
// updateVolume and its lock.
bool SimulatedDiskEncryptionService::setMechanisms(Platform::RecoveryMechanisms mechanisms, QString* error)
{
    return m_recovery->setMechanisms(mechanisms, error);
}

// Starts a conversion of a chosen length without asking for credentials or looking at the present
// state, and replaces any entry there is. With 90 seconds, both remaining and total become 90000,
// so progress begins at 0 percent.
bool SimulatedDiskEncryptionService::startConversion(ConversionKind kind, qint64 seconds, QString* error)
{
    if (seconds <= 0) {
        if (error)
            *error = QStringLiteral("a conversion takes a positive number of seconds");
        return false;
    }
    const QDateTime now = m_clock->now();
    return updateVolume(
        [&](QVariantMap& values) {
            values.insert(kEncryptionEnabledKey, kind == ConversionKind::encrypt);
            values.insert(kConversionKey, conversionEntry(kind, seconds * 1000, seconds * 1000, now, Substate::running));
            return true;
        },
        error);
}

// Stores the time left now under the new substate, keeping kind and total so the percentage does
// not jump. A conversion already paused counts as current too, and merely changes its reason. If
// none is left, nothing is written and the call fails.
bool SimulatedDiskEncryptionService::pauseConversion(Substate reason, QString* error)
{
    const QDateTime now = m_clock->now();
    bool running = false;
    const bool written = updateVolume(
        [&](QVariantMap& values) {
            const std::optional<Conversion> current = conversionOf(values);
            // Carried out of the update because updateVolume returns true even when the function
            // declined to change anything.
            running = bool(current);
            if (!current)
                return false;
            values.insert(kConversionKey, conversionEntry(current->kind, current->remainingMilliseconds,
                                                          current->totalMilliseconds, now, reason));
            return true;
        },
        error);
    if (!written)
        return false;
    if (!running && error)
        *error = QStringLiteral("no conversion is running");
    return running;
}

// Resuming is the same rewrite with the running substate: the stored moment becomes now, so the
// time spent paused is not counted. It fails in the same way when no conversion is left.
bool SimulatedDiskEncryptionService::resumeConversion(QString* error)
{
    return pauseConversion(Substate::running, error);
}

// Leaves the enabled flag alone, since it was set when the conversion started: an encryption ends
// encrypted, a decryption ends decrypted. Without a conversion it still succeeds and is announced.
bool SimulatedDiskEncryptionService::finishConversion(QString* error)
{
    return updateVolume(
        [](QVariantMap& values) {
            values.remove(kConversionKey);
            return true;
        },
        error);
}

} // namespace Simulated
