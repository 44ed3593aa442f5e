#pragma once

#include "Machine.h"
#include "Platform/LocationService.h"

#include <QMutex>

namespace Simulated {

// Location services in location.plist:
// { "Enabled": bool, "Clients": { key: { "BundlePath": path, "EntityClass": n, "Authorized": bool } } }.
// A machine without the file has location services on and no client list.
class SimulatedLocationService final : public Platform::LocationService {
public:
    explicit SimulatedLocationService(Machine machine) : m_machine(std::move(machine)) {}

    bool locationServicesEnabled() const override;
    std::optional<QVariantMap> clients() const override;
    int primaryEntityClass(const QVariantMap& client) const override;
    bool isAuthorized(const QVariantMap& client) const override;

    // What the location daemon does on the owner's behalf. Each returns false when the state
    // cannot be written (removeClient also when there is no such client).
    bool setEnabled(bool enabled);
    bool addClient(const QString& key, const QString& bundlePath, int entityClass, bool authorized);
    bool removeClient(const QString& key);

    static const QString kEnabledKey;
    static const QString kClientsKey;
    static const QString kBundlePathKey;
    static const QString kEntityClassKey;
    static const QString kAuthorizedKey;

private:
    QVariantMap read() const;
    bool write(const QVariantMap& state);

    Machine m_machine;
    mutable QMutex m_mutex;
};

} // namespace Simulated
