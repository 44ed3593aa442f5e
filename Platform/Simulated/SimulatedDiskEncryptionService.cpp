#include "SimulatedDiskEncryptionService.h"

#include "SimulatedDirectoryService.h"
#include "SimulatedTrustCircle.h"

#include "Platform/Clock.h"
#include "Platform/Secret.h"

#include <QRandomGenerator>

#include <algorithm>

namespace Simulated {

const QString SimulatedDiskEncryptionService::kEncryptionEnabledKey = QStringLiteral("EncryptionEnabled");

namespace {

const QString kEscrowAllowedKey = QStringLiteral("EscrowAllowed");
const QString kConversionKey = QStringLiteral("Conversion");
const QString kKindKey = QStringLiteral("Kind");
const QString kSubstateKey = QStringLiteral("Substate");
const QString kRemainingKey = QStringLiteral("RemainingMilliseconds");
const QString kSinceKey = QStringLiteral("SinceMilliseconds");
const QString kNameKey = QStringLiteral("Name");
const QString kVolumeFile = QStringLiteral("volume.plist");

constexpr Platform::RecoveryMechanism kMechanisms[] = {Platform::RecoveryMechanism::personal,
                                                       Platform::RecoveryMechanism::institutional,
                                                       Platform::RecoveryMechanism::deviceManagement};

using Substate = SimulatedDiskEncryptionService::Substate;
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

bool fail(Platform::Error* error, int code, const QString& message)
{
    if (error)
        *error = makeError(code, message);
    return false;
}

} // namespace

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
    bool enable(const Platform::DiskEncryptionCredentials& credentials, Platform::Error* error,
                QList<Platform::DiskEncryptionUser>* usersWithEmptyPasswords) override
    {
        return m_service->convert(true, credentials, error, usersWithEmptyPasswords);
    }
    bool disable(const Platform::DiskEncryptionCredentials& credentials, Platform::Error* error) override
    {
        return m_service->convert(false, credentials, error, nullptr);
    }

private:
    std::shared_ptr<SimulatedDiskEncryptionService> m_service;
};

SimulatedDiskEncryptionService::SimulatedDiskEncryptionService(const Machine& machine,
                                                               std::shared_ptr<SimulatedDirectoryService> directory,
                                                               std::shared_ptr<SimulatedTrustCircle> trustCircle,
                                                               std::shared_ptr<Platform::Clock> clock)
    : m_volume(machine.path(kVolumeFile))
    , m_keys(machine.path(QStringLiteral("recoverykeys.plist")))
    , m_directory(std::move(directory))
    , m_trustCircle(std::move(trustCircle))
    , m_clock(std::move(clock))
{
}

QString SimulatedDiskEncryptionService::mechanismName(Platform::RecoveryMechanism mechanism)
{
    switch (mechanism) {
    case Platform::RecoveryMechanism::personal: return QStringLiteral("personal");
    case Platform::RecoveryMechanism::institutional: return QStringLiteral("institutional");
    case Platform::RecoveryMechanism::deviceManagement: return QStringLiteral("devicemanagement");
    }
    return QString();
}

std::optional<Platform::RecoveryMechanism> SimulatedDiskEncryptionService::mechanismNamed(const QString& name)
{
    for (Platform::RecoveryMechanism mechanism : kMechanisms) {
        if (mechanismName(mechanism) == name)
            return mechanism;
    }
    return std::nullopt;
}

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
    status.totalTrustedPeers = m_trustCircle->trustedPeers();
    return status;
}

Platform::RecoveryMechanisms SimulatedDiskEncryptionService::keyMechanisms() const
{
    const StateFile::Contents keys = m_keys.read();
    Platform::RecoveryMechanisms mechanisms;
    for (Platform::RecoveryMechanism mechanism : kMechanisms) {
        if (!keys.values.value(mechanismName(mechanism)).toString().isEmpty())
            mechanisms |= mechanism;
    }
    return mechanisms;
}

std::optional<Platform::RecoveryKey> SimulatedDiskEncryptionService::recoveryKey(Platform::RecoveryMechanism mechanism,
                                                                                 Platform::Error* error) const
{
    if (m_controls.enter(Call::recoveryKey)) {
        fail(error, stateUnavailable, QStringLiteral("the recovery key cannot be read"));
        return std::nullopt;
    }
    const StateFile::Contents keys = m_keys.read();
    if (keys.error) {
        fail(error, stateUnavailable, *keys.error);
        return std::nullopt;
    }
    const std::optional<QString> text = keys.text(mechanismName(mechanism));
    if (!text || text->isEmpty())
        return std::nullopt;
    return Platform::RecoveryKey{mechanism, *text};
}

QList<Platform::DiskEncryptionUser> SimulatedDiskEncryptionService::usersWithEmptyPasswords() const
{
    QList<Platform::DiskEncryptionUser> users;
    for (const Platform::UserRecord& user : m_directory->usersWithoutPassword())
        users.append({user.name, user.fullName.isEmpty() ? user.name : user.fullName});
    return users;
}

bool SimulatedDiskEncryptionService::checkCredentials(const Platform::DiskEncryptionCredentials& credentials,
                                                      Platform::Error* error) const
{
    const std::optional<Platform::UserRecord> user = m_directory->user(credentials.shortName);
    QByteArray password = credentials.password.toUtf8();
    const bool valid = user && user->isAdministrator && !password.isEmpty()
        && m_directory->verifyPassword(credentials.shortName, password);
    Platform::wipe(password);
    if (!valid)
        return fail(error, credentialsRefused, QStringLiteral("the credentials are not an administrator's"));
    return true;
}

QString SimulatedDiskEncryptionService::newKeyText()
{
    // Six groups of four from an alphabet without look-alikes.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString text;
    for (int group = 0; group < 6; ++group) {
        if (group)
            text.append(QLatin1Char('-'));
        for (int i = 0; i < 4; ++i)
            text.append(alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))));
    }
    return text;
}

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
    Platform::RecoveryKey key{mechanism, text && !text->isEmpty() ? Platform::copySecret(*text) : newKeyText()};
    QMutexLocker lock(&m_writeMutex);
    const std::optional<QString> failure = m_keys.update([&](QVariantMap& values) {
        QString old = values.value(mechanismName(mechanism)).toString();
        Platform::wipe(old);
        values.insert(mechanismName(mechanism), key.text);
        return true;
    });
    if (failure) {
        Platform::wipe(key.text);
        fail(error, stateUnavailable, *failure);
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
    QMutexLocker lock(&m_writeMutex);
    bool had = false;
    const std::optional<QString> failure = m_keys.update([&](QVariantMap& values) {
        had = values.contains(mechanismName(mechanism));
        values.remove(mechanismName(mechanism));
        return had;
    });
    if (failure)
        return fail(error, stateUnavailable, *failure);
    if (!had)
        return fail(error, noSuchRecoveryKey,
                    QStringLiteral("the volume has no %1 recovery key").arg(mechanismName(mechanism)));
    return true;
}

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
        const QList<Platform::DiskEncryptionUser> users = this->usersWithEmptyPasswords();
        if (!users.isEmpty()) {
            if (usersWithEmptyPasswords)
                *usersWithEmptyPasswords = users;
            return fail(error, DiskEncryptionService::usersHaveEmptyPasswords,
                        QStringLiteral("users have empty passwords: %1").arg(users.size()));
        }
    }
    QMutexLocker lock(&m_writeMutex);
    bool alreadyThere = false;
    const QDateTime now = m_clock->now();
    const std::optional<QString> failure = m_volume.update([&](QVariantMap& values) {
        alreadyThere = values.value(kEncryptionEnabledKey).toBool() == encrypt;
        if (alreadyThere)
            return false;
        values.insert(kEncryptionEnabledKey, encrypt);
        values.insert(kConversionKey, conversionEntry(encrypt ? ConversionKind::encrypt : ConversionKind::decrypt,
                                                      kDefaultConversionSeconds * 1000, now, Substate::running));
        return true;
    });
    if (failure)
        return fail(error, stateUnavailable, *failure);
    if (alreadyThere)
        return fail(error, alreadyInThatState,
                    encrypt ? QStringLiteral("the volume is encrypted already")
                            : QStringLiteral("the volume is not encrypted"));
    return true;
}

QVariantMap SimulatedDiskEncryptionService::conversionEntry(ConversionKind kind, qint64 remainingMilliseconds,
                                                            const QDateTime& since, Substate substate)
{
    return {{kKindKey, kind == ConversionKind::encrypt ? QStringLiteral("encrypt") : QStringLiteral("decrypt")},
            {kSubstateKey, substateName(substate)},
            {kRemainingKey, remainingMilliseconds},
            {kSinceKey, since.toMSecsSinceEpoch()}};
}

std::optional<SimulatedDiskEncryptionService::Conversion> SimulatedDiskEncryptionService::conversionOf(
    const QVariantMap& values) const
{
    const QVariantMap entry = values.value(kConversionKey).toMap();
    if (entry.isEmpty())
        return std::nullopt;
    Conversion conversion;
    conversion.kind =
        entry.value(kKindKey).toString() == QLatin1String("decrypt") ? ConversionKind::decrypt : ConversionKind::encrypt;
    conversion.substate = substateNamed(entry.value(kSubstateKey).toString()).value_or(Substate::pausedUnknown);
    conversion.remainingMilliseconds = entry.value(kRemainingKey).toLongLong();
    if (conversion.substate == Substate::running)
        conversion.remainingMilliseconds -= m_clock->now().toMSecsSinceEpoch() - entry.value(kSinceKey).toLongLong();
    if (conversion.remainingMilliseconds <= 0)
        return std::nullopt;
    return conversion;
}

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

bool SimulatedDiskEncryptionService::setEnabled(bool enabled, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_volume.update([enabled](QVariantMap& values) {
        values.insert(kEncryptionEnabledKey, enabled);
        values.remove(kConversionKey);
        return true;
    }), error);
}

bool SimulatedDiskEncryptionService::setEscrowAllowed(bool allowed, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_volume.update([allowed](QVariantMap& values) {
        values.insert(kEscrowAllowedKey, allowed);
        return true;
    }), error);
}

bool SimulatedDiskEncryptionService::setVolumeName(const QString& name, QString* error)
{
    if (name.trimmed().isEmpty() || hasControlCharacters(name)) {
        if (error)
            *error = QStringLiteral("a volume needs a name of printable characters");
        return false;
    }
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_volume.update([&name](QVariantMap& values) {
        values.insert(kNameKey, name);
        return true;
    }), error);
}

QString SimulatedDiskEncryptionService::volumeName(const Machine& machine)
{
    const std::optional<QString> name = StateFile(machine.path(kVolumeFile)).read().text(kNameKey);
    return name && !name->isEmpty() ? *name : kDefaultVolumeName;
}

bool SimulatedDiskEncryptionService::setMechanisms(Platform::RecoveryMechanisms mechanisms, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_keys.update([mechanisms](QVariantMap& values) {
        for (Platform::RecoveryMechanism mechanism : kMechanisms) {
            const QString name = mechanismName(mechanism);
            if (!mechanisms.testFlag(mechanism)) {
                QString old = values.value(name).toString();
                Platform::wipe(old);
                values.remove(name);
            } else if (values.value(name).toString().isEmpty()) {
                values.insert(name, newKeyText());
            }
        }
        return true;
    }), error);
}

bool SimulatedDiskEncryptionService::startConversion(ConversionKind kind, qint64 seconds, QString* error)
{
    if (seconds <= 0) {
        if (error)
            *error = QStringLiteral("a conversion takes a positive number of seconds");
        return false;
    }
    QMutexLocker lock(&m_writeMutex);
    const QDateTime now = m_clock->now();
    return succeeded(m_volume.update([&](QVariantMap& values) {
        values.insert(kEncryptionEnabledKey, kind == ConversionKind::encrypt);
        values.insert(kConversionKey, conversionEntry(kind, seconds * 1000, now, Substate::running));
        return true;
    }), error);
}

bool SimulatedDiskEncryptionService::pauseConversion(Substate reason, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    const QDateTime now = m_clock->now();
    bool running = false;
    const std::optional<QString> failure = m_volume.update([&](QVariantMap& values) {
        const std::optional<Conversion> current = conversionOf(values);
        running = bool(current);
        if (!current)
            return false;
        values.insert(kConversionKey, conversionEntry(current->kind, current->remainingMilliseconds, now, reason));
        return true;
    });
    if (!succeeded(failure, error))
        return false;
    if (!running && error)
        *error = QStringLiteral("no conversion is running");
    return running;
}

bool SimulatedDiskEncryptionService::resumeConversion(QString* error)
{
    return pauseConversion(Substate::running, error);
}

bool SimulatedDiskEncryptionService::finishConversion(QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return succeeded(m_volume.update([](QVariantMap& values) {
        values.remove(kConversionKey);
        return true;
    }), error);
}

} // namespace Simulated
