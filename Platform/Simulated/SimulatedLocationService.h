#pragma once

#include "Machine.h"
#include "StoreFile.h"
#include "Platform/LocationService.h"

#include <QMutex>

namespace Simulated {

// Location services in location.plist:
// { "Enabled": bool, "Clients": { key: { "BundlePath": path, "EntityClass": n, "Authorized": bool } } }.
// A machine without the file has location services on and no client list; a file that cannot be
// read counts as missing for the queries (the failure is logged) and refuses every change.
class SimulatedLocationService final : public Platform::LocationService {
public:
    explicit SimulatedLocationService(const Machine& machine);

    bool locationServicesEnabled() const override;
    std::optional<QVariantMap> clients() const override;
    int primaryEntityClass(const QVariantMap& client) const override;
    bool isAuthorized(const QVariantMap& client) const override;

    // What the location daemon does on the owner's behalf. Each returns false, with the reason,
    // when the state cannot be read or written, for a bad key or path, and (removeClient) when
    // there is no such client.
    bool setEnabled(bool enabled, QString* error = nullptr);
    bool addClient(const QString& key, const QString& bundlePath, int entityClass, bool authorized,
                   QString* error = nullptr);
    bool removeClient(const QString& key, QString* error = nullptr);
    // The whole state as stored; none, with the reason, when it cannot be read.
    std::optional<QVariantMap> state(QString* error) const;

    static const QString kEnabledKey;
    static const QString kClientsKey;
    static const QString kBundlePathKey;
    static const QString kEntityClassKey;
    static const QString kAuthorizedKey;

private:
    bool update(const std::function<bool(QVariantMap&, QString*)>& change, QString* error);

    StoreFile m_store;
    QMutex m_mutex;
};

} // namespace Simulated
