#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "SimulatedCallControls.h"
#include "StateFile.h"
#include "Platform/DiskEncryptionService.h"

#include <QDateTime>
#include <QMutex>

#include <functional>

#include <memory>
#include <optional>

namespace Platform {
class Clock;
class NotificationCenter;
}

namespace Simulated {

class SimulatedDirectoryService;
class SimulatedTrustCircle;
class SimulatedVolumeRecovery;

// The machine's one volume, the data volume. Its state is in volume.plist:
//   { "EncryptionEnabled": bool, "EscrowAllowed": bool,
//     "Conversion": { "Kind": "encrypt"|"decrypt", "Substate": "running"|"battery"|"thermal"|"unknown",
//                     "RemainingMilliseconds": integer, "SinceMilliseconds": integer,
//                     "TotalMilliseconds": integer },
//     "Name": text }
// and its recovery keys are the volume's one recovery state (SimulatedVolumeRecovery), which the
// directory's local node shares. A machine without the files has a data volume that is not
// encrypted and has no keys. Every answer is read from the files, so a change made from outside
// shows at the next call; every change is announced with kVolumeChangedNotification on the
// system center.
//
// Enable and disable take effect at once (the enabled flag flips) and start a conversion that
// runs on the platform clock: it is over once it has been running for its time. Credentials must
// be an administrator's with their current password (checked against the directory, slowly: the
// calls are made off the GUI thread).
class SENTIVA_SIMULATED_EXPORT SimulatedDiskEncryptionService final : public Platform::DiskEncryptionService,
                                             public std::enable_shared_from_this<SimulatedDiskEncryptionService> {
public:
    enum class Call { open, recoveryKey, createRecoveryKey, deleteRecoveryKey, enable, disable };
    enum class ConversionKind { encrypt, decrypt };
    enum class Substate { running, pausedOnBattery, pausedThermal, pausedUnknown };
    struct Conversion {
        ConversionKind kind = ConversionKind::encrypt;
        Substate substate = Substate::running;
        qint64 remainingMilliseconds = 0;  // at the time of reading
        qint64 totalMilliseconds = 0;      // of the whole conversion
    };
    static constexpr qint64 kDefaultConversionSeconds = 120;

    SimulatedDiskEncryptionService(const Machine& machine, std::shared_ptr<SimulatedDirectoryService> directory,
                                   std::shared_ptr<SimulatedTrustCircle> trustCircle,
                                   std::shared_ptr<Platform::Clock> clock,
                                   std::shared_ptr<SimulatedVolumeRecovery> recovery,
                                   std::shared_ptr<Platform::NotificationCenter> systemCenter);

    std::shared_ptr<Platform::DiskEncryptionHandle> open(const QString& volumePath, Platform::Error* error) override;

    // What the platform's encryption daemon records once a conversion has ended.
    bool setEnabled(bool enabled, QString* error);
    bool setEscrowAllowed(bool allowed, QString* error);
    // Renames the data volume (the name the file manager shows for "/"); an empty name or one
    // with control characters is refused.
    bool setVolumeName(const QString& name, QString* error);
    // The data volume's name in the machine: the one set, else kDefaultVolumeName.
    static QString volumeName(const Machine& machine);
    static inline const QString kDefaultVolumeName = QStringLiteral("Main Disk");
    // Makes the volume's keys those of the mechanisms: keeps the keys it has of them, makes the
    // missing ones and removes the others.
    bool setMechanisms(Platform::RecoveryMechanisms mechanisms, QString* error);
    // Starts a conversion of that kind (the enabled flag follows it), replacing any other.
    bool startConversion(ConversionKind kind, qint64 seconds, QString* error);
    bool pauseConversion(Substate reason, QString* error);
    bool resumeConversion(QString* error);
    // Ends the conversion at once.
    bool finishConversion(QString* error);

    // The status and the conversion still running (none once it is over); none, with the reason,
    // when the state cannot be read.
    std::optional<Platform::DiskEncryptionHandle::Status> readStatus(QString* error) const;
    std::optional<Conversion> conversion(QString* error) const;
    // The mechanisms of the keys kept.
    Platform::RecoveryMechanisms keyMechanisms() const;
    const QString& recoveryKeysFile() const;

    // Test controls: fail the next call of a kind; failNextOpen() fails as if the service could
    // not be reached.
    SimulatedCallControls<Call>& controls() { return m_controls; }
    void failNextOpen() { m_controls.failNext(Call::open); }

    static const QString kEncryptionEnabledKey;
    static QString mechanismName(Platform::RecoveryMechanism mechanism);
    static std::optional<Platform::RecoveryMechanism> mechanismNamed(const QString& name);
    // Says that the volume changed (kVolumeChangedNotification).
    void announce() const;

private:
    friend class SimulatedDiskEncryptionHandle;

    bool checkCredentials(const Platform::DiskEncryptionCredentials& credentials, Platform::Error* error) const;
    QList<Platform::DiskEncryptionUser> usersWithEmptyPasswords() const;
    std::optional<Platform::RecoveryKey> recoveryKey(Platform::RecoveryMechanism mechanism, Platform::Error* error) const;
    std::optional<Platform::RecoveryKey> createRecoveryKey(const std::optional<QString>& text,
                                                           const Platform::DiskEncryptionCredentials& credentials,
                                                           Platform::RecoveryMechanism mechanism, Platform::Error* error);
    bool deleteRecoveryKey(const Platform::DiskEncryptionCredentials& credentials, Platform::RecoveryMechanism mechanism,
                           Platform::Error* error);
    bool convert(bool encrypt, const Platform::DiskEncryptionCredentials& credentials, Platform::Error* error,
                 QList<Platform::DiskEncryptionUser>* usersWithEmptyPasswords);
    static QVariantMap conversionEntry(ConversionKind kind, qint64 remainingMilliseconds, qint64 totalMilliseconds,
                                       const QDateTime& since, Substate substate);
    std::optional<Conversion> conversionOf(const QVariantMap& values) const;
    // Writes the volume's state and announces a change that was written.
    bool updateVolume(const std::function<bool(QVariantMap& values)>& change, QString* error);

    StateFile m_volume;
    std::shared_ptr<SimulatedDirectoryService> m_directory;
    std::shared_ptr<SimulatedTrustCircle> m_trustCircle;
    std::shared_ptr<Platform::Clock> m_clock;
    std::shared_ptr<SimulatedVolumeRecovery> m_recovery;
    std::shared_ptr<Platform::NotificationCenter> m_systemCenter;
    mutable SimulatedCallControls<Call> m_controls;
    QMutex m_writeMutex;  // one change of the volume at a time
};

} // namespace Simulated
