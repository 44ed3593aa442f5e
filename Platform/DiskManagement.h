#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Platform {

// A disk as the disk-management service names it.
struct DiskReference {
    QString deviceName;   // "vol0.1"
    QString mountPoint;   // "/"
    bool operator==(const DiskReference&) const = default;
};

// The disk-management volume object: the encryption state and conversions of a volume. Every
// call returns a result code: 0 success, else one of the codes below. Calls ask the service:
// make them off the GUI thread.
class DiskManagementVolume {
public:
    enum Result {
        success = 0,
        noSuchDisk = -69500,
        credentialsRefused = -69530,       // the crypto user holds no token, or the password is wrong
        alreadyEncrypted = -69531,
        notEncrypted = -69532,
        stateUnavailable = -69533,         // the volume's state cannot be read or written
        noConversionRunning = -69574,
        conversionFailed = -69577,         // the conversion could not start
    };
    // Conversion types and states of conversionState().
    enum ConversionType : quint8 { noConversion = 0, encrypting = 2, decrypting = 3 };
    enum ConversionState : quint8 { idle = 0, converting = 2, converted = 3 };

    virtual ~DiskManagementVolume() = default;
    virtual int encryptionState(const DiskReference& disk, bool* encrypted) = 0;
    virtual int conversionState(const DiskReference& disk, quint8* type, quint8* state, bool* paused) = 0;
    // Starts encrypting for the crypto user (the UUID of a user who holds a secure token) with
    // that user's password.
    virtual int startEncrypting(const DiskReference& disk, const QString& cryptoUserUUID, const QByteArray& password,
                                const QVariantList& newUserRecords, const QVariantMap& options) = 0;
    // Starts decrypting; options "CryptoUserUUID" and "PlainPassphrase" (UTF-8 bytes) name a crypto
    // user and their password.
    virtual int startDecrypting(const DiskReference& disk, const QVariantMap& options) = 0;
    // Whole percent done of the running conversion (noConversionRunning without one).
    virtual int progress(const DiskReference& disk, int* percentComplete) = 0;
    virtual int timeRemaining(const DiskReference& disk, double* seconds) = 0;
};

// The disk-management manager: finds disks and makes volume objects.
class DiskManagementManager {
public:
    virtual ~DiskManagementManager() = default;
    // The disk mounted at the path; none with the result code when there is none.
    virtual std::optional<DiskReference> diskForPath(const QString& path, int* result) = 0;
    // Whether the disk's volume is a ZVFS volume; false with the result code on failure.
    virtual bool isZVFS(const DiskReference& disk, int* result) = 0;
    virtual std::shared_ptr<DiskManagementVolume> makeVolume() = 0;
    // The user-facing message for a result code; none when the service has none.
    virtual std::optional<QString> messageForResult(int result) const = 0;
};

// The disk-management service.
class DiskManagement {
public:
    virtual ~DiskManagement() = default;
    // A manager over a new disk-arbitration connection; none when the connection cannot be made.
    virtual std::shared_ptr<DiskManagementManager> makeManager() = 0;
};

} // namespace Platform
