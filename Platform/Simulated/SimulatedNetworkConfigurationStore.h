#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/NetworkConfigurationStore.h"

#include <QMutex>
#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

namespace Simulated {

class SimulatedNotificationCenter;

// Every user's network-extension configurations in networkconfigurations.json:
//   { "version": 1, "configurations": [ { "name", "pathController": { "pathRules": [
//       { "signingIdentifier", "path", "multicastPreferenceSet", "denyMulticast" } ] } } ] }
// written atomically, owner-only, each change under the file's lock (`<file>.lock`) shared with
// the other processes. An entry of the wrong shape (a configuration or a rule that is not an
// object, a field of the wrong type, a text with control characters) is skipped when read; a
// configuration skipped is kept as it stands (after the others) when the file is written again,
// a rule skipped inside a configuration that is saved again is dropped with it. A rule's path
// inside the machine is kept relative to it (Machine::storedPath) and handed out whole. A file that cannot be read is an error for every
// load and is never written over. Each stored change posts kChangedNotification on the system
// center, and the store of every process runs its change handlers for it.
//
// Loads and saves do their work on the queue the caller names, then call the handler there.
class SENTIVA_SIMULATED_EXPORT SimulatedNetworkConfigurationStore final : public Platform::NetworkConfigurationStore {
public:
    static const QString kChangedNotification;  // "com.orvane.networkextension.configurations.changed"

    SimulatedNetworkConfigurationStore(const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter);
    ~SimulatedNetworkConfigurationStore() override;

    void loadAllConfigurations(QThreadPool* queue, LoadHandler handler) override;
    void saveConfiguration(const Platform::NetworkConfiguration& configuration, QThreadPool* queue,
                           SaveHandler handler) override;
    void addChangeHandler(QThreadPool* queue, ChangeHandler handler) override;

    // What the machine's own tools do, at once. The well-formed configurations, or none with the
    // reason.
    std::optional<QList<Platform::NetworkConfiguration>> read(QString* error) const;
    // Lets `change` edit the well-formed configurations (false, with a reason: nothing is
    // written), writes them back with the entries it skipped, and announces the change (a change
    // stored but not announced is still true, with the reason in *unannounced).
    bool update(const std::function<bool(QList<Platform::NetworkConfiguration>& configurations, QString* error)>& change,
                QString* error, QString* unannounced = nullptr);
    // Whether the configuration can be stored: a name, and only valid identifiers and paths.
    static bool isStorable(const Platform::NetworkConfiguration& configuration, QString* error);

    // Test controls: the next load, or the next save, fails with an error.
    void failNextLoad() { m_failNextLoad = true; }
    void failNextSave() { m_failNextSave = true; }

private:
    struct Registration {
        QThreadPool* queue;
        ChangeHandler handler;
    };
    std::optional<Platform::Error> store(const Platform::NetworkConfiguration& configuration);
    void changed();

    const Machine m_machine;
    const QString m_path;
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;
    std::unique_ptr<QObject> m_context;  // the change observer's registration ends with the store
    QMutex m_handlersMutex;
    QMutex m_writeMutex;  // one change of this process at a time
    std::vector<Registration> m_handlers;
    std::atomic<bool> m_failNextLoad = false;
    std::atomic<bool> m_failNextSave = false;
};

} // namespace Simulated
