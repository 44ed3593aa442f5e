#pragma once

#include <QString>

#include <optional>

namespace Platform {

// Recovery keys kept in the password store, each under a volume identifier and the device's
// serial number. A key's text unlocks a volume: never log it, wipe it when done.
class RecoveryKeyStore {
public:
    virtual ~RecoveryKeyStore() = default;
    virtual bool save(const QString& volumeID, const QString& serialNumber, const QString& displayName,
                      const QString& key, QString* error) = 0;
    virtual std::optional<QString> key(const QString& volumeID, const QString& serialNumber) const = 0;
    virtual bool remove(const QString& volumeID, const QString& serialNumber, QString* error) = 0;
};

} // namespace Platform
