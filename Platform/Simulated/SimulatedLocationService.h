#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "SimulatedCallControls.h"
#include "SimulatedLocationAccessRecorder.h"
#include "Platform/Clock.h"
#include "Platform/LocationService.h"

#include <QMutex>

#include <functional>
#include <memory>

namespace Simulated {

// The location daemon's state in location.plist:
// { "Enabled": bool, "Clients": { key: info dictionary } }, each info dictionary holding the
// documented keys of Platform::LocationService plus "EntityClass" (a number) and "Authorized".
// A machine without the file has location services on and no client list. A file that cannot
// be read is never written over: every change is refused (and logged) until it is mended.
// Written atomically, readable by the owner only. The paths of a client (its bundle path, its
// executable, the path in a bundle client's key) are kept relative to the machine where they lie
// in it (Machine::storedPath) and are handed out and taken as the world sees them.
class SENTIVA_SIMULATED_EXPORT SimulatedLocationService final : public Platform::LocationService {
public:
    SimulatedLocationService(Machine machine, std::shared_ptr<Platform::Clock> clock);

    bool locationServicesEnabled() const override;
    bool setLocationServicesEnabled(bool enabled, std::shared_ptr<Platform::Authorization> authorization) override;
    std::optional<QVariantMap> clients() const override;
    bool isAuthorized(const QVariantMap& client) const override;
    int primaryEntityClass(const QVariantMap& client) const override;
    std::optional<QDateTime> lastUseDate(const QVariantMap& client) const override;
    bool setAuthorizationForBundleIdentifier(bool authorized, const QString& bundleIdentifier) override;
    bool setAuthorizationForBundlePath(bool authorized, const std::optional<QString>& path) override;
    bool setAuthorizationForBundle(bool authorized, const Platform::Bundle& bundle) override;
    int authorizationStatusForBundlePath(const QString& path) const override;
    std::shared_ptr<Platform::LocationAccessRecorder> makeAccessRecorder() override;

    // One client as the daemon records it.
    struct Client {
        QString key;
        std::optional<QString> bundlePath;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> executable;
        int entityClass = kEntityClassApp;
        bool authorized = false;
        bool whitelisted = false;
        std::optional<QDateTime> stopped;  // stopped receiving location then
        std::optional<QDateTime> started;  // receiving location since then
    };

    // What the location daemon does on its own (the owner's tools, the demo seed, tests). Each
    // returns false when the change was not made: the state cannot be read or written (the file
    // and the reason in *error), a text holds control characters, or there is no such client.
    bool setEnabled(bool enabled, QString* error = nullptr);
    bool addClient(const Client& client, QString* error = nullptr);
    // A client known by its bundle path (none when empty).
    bool addClient(const QString& key, const QString& bundlePath, int entityClass, bool authorized,
                   QString* error = nullptr);
    bool setClientAuthorized(const QString& key, bool authorized, QString* error = nullptr);
    bool removeClient(const QString& key, QString* error = nullptr);

    // Test control: the next change is not taken.
    void failNextWrite();
    // Test control: until released, every question whether location services are on waits, as
    // a slow daemon would keep the pane waiting (the pane asks it off the GUI thread).
    void holdStateReads();
    void releaseStateReads();

    static const QString kEnabledKey;
    static const QString kClientsKey;
    static const QString kEntityClassKey;
    static const QString kAuthorizedKey;

private:
    // The state; an empty one without a file, none when the file cannot be read.
    std::optional<QVariantMap> load() const;
    // Reads, changes and writes the state under the lock; the change answers whether to write.
    // A state that could not be read or written sets *error.
    bool change(const std::function<bool(QVariantMap& state)>& apply, QString* error = nullptr);
    bool setAuthorizationForPath(bool authorized, const QString& path, int newClientClass,
                                 const std::optional<QString>& bundleIdentifier);
    // Sets the authorization of every client that matches; without one, adds the new client.
    using ClientMatch = std::function<bool(const QString& key, const QVariantMap& info)>;
    bool authorizeMatching(bool authorized, const ClientMatch& matches, const QString& newKey, QVariantMap newClient);
    // A client's key and information as the world sees them (`resolved`) or as the file keeps
    // them (stored): the paths they hold turned one way or the other.
    QString clientKey(const QString& key, bool resolved) const;
    QVariantMap clientInfo(QVariantMap info, bool resolved) const;
    // The key the file keeps for a client named by either form; for none, the key it would keep.
    QString storedKeyOf(const QVariantMap& clients, const QString& key) const;

    Machine m_machine;
    std::shared_ptr<Platform::Clock> m_clock;
    mutable QMutex m_mutex;
    bool m_failNextWrite = false;
    // The question whether location services are on is the one call held.
    enum class Call { stateRead };
    mutable SimulatedCallControls<Call> m_calls;

public:
    // The location-access recorder's state and its test controls.
    SimulatedLocationAccessRecording& accessRecording() const { return *m_accessRecording; }

private:
    std::shared_ptr<SimulatedLocationAccessRecording> m_accessRecording;
};

} // namespace Simulated
