#pragma once

#include "Platform/PlatformExport.h"
#include "PlatformError.h"

#include <QFlags>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// The ways a volume's data can be recovered without a user's password: a key the user keeps, one
// an institution keeps, one the device-management server keeps (escrowed).
enum class RecoveryMechanism : unsigned {
    personal = 1,
    institutional = 2,
    deviceManagement = 4,
};
Q_DECLARE_FLAGS(RecoveryMechanisms, RecoveryMechanism)
Q_DECLARE_OPERATORS_FOR_FLAGS(RecoveryMechanisms)

// A recovery key. Its text unlocks the volume: never log it, and wipe it (Platform::wipe) when done.
struct RecoveryKey {
    RecoveryMechanism mechanism = RecoveryMechanism::personal;
    QString text;
};

// An administrator's short name and clear-text password, as the service takes them. Hand a copy
// to each request and wipe it when the request ends.
struct SENTIVA_PLATFORM_EXPORT DiskEncryptionCredentials {
    QString shortName;
    QString password;
    void wipe();
};

// A user of the machine as the service names them.
struct DiskEncryptionUser {
    QString shortName;
    QString fullName;
    bool operator==(const DiskEncryptionUser&) const = default;
};

// A handle of the disk-encryption service for one volume. Every call asks the service: call them
// off the GUI thread.
//
// Errors of the calls (domain "DiskEncryption", beside those of open()):
//   -3 the credentials are not an administrator's with their current password
//   -4 some users have empty passwords (enable; the users come with the error)
//   -5 the volume has no recovery key of that mechanism (delete)
//   -6 the volume is encrypted already (enable) or not encrypted (disable)
//   -7 the service could not do it (its state cannot be read or written)
class DiskEncryptionHandle {
public:
    // A conversion between plain and encrypted that the volume reports.
    struct Conversion {
        enum class Kind { encrypting, decrypting };
        enum class State { running, pausedOnBattery, pausedThermal, pausedUnknown };
        Kind kind = Kind::encrypting;
        State state = State::running;
        double percentComplete = 0.0;   // 0 to 100
        double secondsRemaining = 0.0;  // at the time of reading
        bool operator==(const Conversion&) const = default;
    };
    struct Status {
        bool enabled = false;             // the volume's full-disk encryption is on
        bool escrowAllowed = false;       // a recovery key may be escrowed with device management
        RecoveryMechanisms mechanisms;    // the recovery mechanisms the volume has a key for
        int totalTrustedPeers = 0;        // the user's devices trusted in their trust circle
        std::optional<Conversion> conversion;  // the conversion under way; none once it is over
        bool operator==(const Status&) const = default;
    };

    virtual ~DiskEncryptionHandle() = default;

    // The volume's encryption status.
    virtual Status status() const = 0;
    // The volume's recovery key of the mechanism: none without an error when it has none.
    virtual std::optional<RecoveryKey> recoveryKey(RecoveryMechanism mechanism, Error* error) const = 0;
    // The users who cannot unlock the volume because they have no password.
    virtual QList<DiskEncryptionUser> usersWithEmptyPasswords() const = 0;
    // Makes a recovery key of the mechanism (with the given text, or one of the service's own),
    // replacing the one the volume had.
    virtual std::optional<RecoveryKey> createRecoveryKey(const std::optional<QString>& text,
                                                         const DiskEncryptionCredentials& credentials,
                                                         RecoveryMechanism mechanism, Error* error) = 0;
    virtual bool deleteRecoveryKey(const DiskEncryptionCredentials& credentials, RecoveryMechanism mechanism,
                                   Error* error) = 0;
    // Takes a request to encrypt the volume: the volume counts as encrypted at once and converts
    // in the background. Refused with usersHaveEmptyPasswords (and those users) while some user
    // has no password.
    virtual bool enable(const DiskEncryptionCredentials& credentials, Error* error,
                        QList<DiskEncryptionUser>* usersWithEmptyPasswords) = 0;
    // Takes a request to decrypt the volume, likewise.
    virtual bool disable(const DiskEncryptionCredentials& credentials, Error* error) = 0;
};

// The mechanism a recovery key is escrowed with: device management when the status allows
// escrow, else the user's own.
inline RecoveryMechanism escrowMechanism(const DiskEncryptionHandle::Status& status)
{
    return status.escrowAllowed ? RecoveryMechanism::deviceManagement : RecoveryMechanism::personal;
}

// The full-disk-encryption service.
//
// Errors of open() (domain "DiskEncryption"):
//   -1 no volume is mounted at that path
//   -2 the service cannot be reached
class DiskEncryptionService {
public:
    static constexpr auto errorDomain = "DiskEncryption";
    enum ErrorCode {
        noSuchVolume = -1,
        serviceUnavailable = -2,
        credentialsRefused = -3,
        usersHaveEmptyPasswords = -4,
        noSuchRecoveryKey = -5,
        alreadyInThatState = -6,
        stateUnavailable = -7,
    };
    // Where the data volume is mounted.
    static inline const QString kDataVolumePath = QStringLiteral("/Dovra/Data");
    // Posted on the system center whenever the volume's encryption, conversion or recovery
    // changed.
    static inline const QString kVolumeChangedNotification = QStringLiteral("com.orvane.fde.volumechanged");

    virtual ~DiskEncryptionService() = default;

    // A handle for the volume mounted at the path, or null with the error. Asks the service:
    // call it off the GUI thread.
    virtual std::shared_ptr<DiskEncryptionHandle> open(const QString& volumePath, Error* error) = 0;
};

} // namespace Platform
