#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "SimulatedCallControls.h"
#include "StateFile.h"
#include "Platform/DiskEncryptionService.h"

#include <QDateTime>
#include <QMutex>

#include <memory>
#include <optional>

namespace Platform {
class Clock;
}

namespace Simulated {

class SimulatedDirectoryService;
class SimulatedTrustCircle;

// The machine's one volume, the data volume. Its state is in volume.plist:
//   { "EncryptionEnabled": bool, "EscrowAllowed": bool,
//     "Conversion": { "Kind": "encrypt"|"decrypt", "Substate": "running"|"battery"|"thermal"|"unknown",
//                     "RemainingMilliseconds": integer, "SinceMilliseconds": integer },
//     "Name": text }
// and its recovery keys in recoverykeys.plist, by mechanism ("personal", "institutional",
// "devicemanagement"), readable by its owner only and printed by no tool. A machine without the
// files has a data volume that is not encrypted and has no keys. Every answer is read from the
// files, so a change made from outside shows at the next call.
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
    };
    static constexpr qint64 kDefaultConversionSeconds = 120;

    SimulatedDiskEncryptionService(const Machine& machine, std::shared_ptr<SimulatedDirectoryService> directory,
                                   std::shared_ptr<SimulatedTrustCircle> trustCircle,
                                   std::shared_ptr<Platform::Clock> clock);

    std::shared_ptr<Platform::DiskEncryptionHandle> open(const QString& volumePath, Platform::Error* error) override;

    // What the platform's encryption daemon records once a conversion has ended.
    bool setEnabled(bool enabled, QString* error);
    bool setEscrowAllowed(bool allowed, QString* error);
    // Renames the data volume (the name the file manager shows for "/"); an empty name or one
    // with control characters is refused.
    bool setVolumeName(const QString& name, QString* error);
    // The data volume's name in the machine: the one set, else kDefaultVolumeName.
    static QString volumeName(const Machine& machine);
    static inline const QString kDefaultVolumeName = QStringLiteral("Dovra HD");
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

    // Test controls: fail the next call of a kind; failNextOpen() fails as if the service could
    // not be reached.
    SimulatedCallControls<Call>& controls() { return m_controls; }
    void failNextOpen() { m_controls.failNext(Call::open); }

    static const QString kEncryptionEnabledKey;
    static QString mechanismName(Platform::RecoveryMechanism mechanism);
    static std::optional<Platform::RecoveryMechanism> mechanismNamed(const QString& name);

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
    static QVariantMap conversionEntry(ConversionKind kind, qint64 remainingMilliseconds, const QDateTime& since,
                                       Substate substate);
    std::optional<Conversion> conversionOf(const QVariantMap& values) const;
    static QString newKeyText();

    StateFile m_volume;
    StateFile m_keys;
    std::shared_ptr<SimulatedDirectoryService> m_directory;
    std::shared_ptr<SimulatedTrustCircle> m_trustCircle;
    std::shared_ptr<Platform::Clock> m_clock;
    mutable SimulatedCallControls<Call> m_controls;
    QMutex m_writeMutex;  // one change of the volume at a time
};

} // namespace Simulated
