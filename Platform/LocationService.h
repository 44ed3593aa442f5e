#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

// The location service's class-level queries: the master switch and the location clients.
// Every answer is read afresh; the calls may block on the location daemon.
class LocationService {
public:
    // Primary entity classes of a client, as the location service numbers them.
    enum EntityClass : int {
        kEntityClassApp = 1,
        kEntityClassAppExtension = 2,
        kEntityClassSystemService = 4,
        kEntityClassSystemDaemon = 8,
        kEntityClassSystemPlugin = 16,
    };

    virtual ~LocationService() = default;

    virtual bool locationServicesEnabled() const = 0;
    // Every client by its key, each a dictionary holding at least "BundlePath" when the client
    // is a bundle; none when the daemon has no client list.
    virtual std::optional<QVariantMap> clients() const = 0;
    // The client's primary entity class (0 when unknown).
    virtual int primaryEntityClass(const QVariantMap& client) const = 0;
    virtual bool isAuthorized(const QVariantMap& client) const = 0;
};

} // namespace Platform
