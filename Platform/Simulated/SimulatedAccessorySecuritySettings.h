#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/AccessorySecuritySettings.h"

#include <QMutex>
#include <QObject>

#include <memory>
#include <vector>

namespace Platform {
class NotificationCenter;
}

namespace Simulated {

// Accessory security in accessories.plist: { "Available": bool, "Status": text }; unavailable
// with no status without the file. The state is read at the first question and kept in memory;
// every change is announced with kChangedNotification on the system center, on which the state
// is read again off the GUI thread. Observers are called on that thread.
//
// The object is also the model of the platform's accessory-security page.
class SENTIVA_SIMULATED_EXPORT SimulatedAccessorySecuritySettings final : public QObject,
                                                 public Platform::AccessorySecuritySettings,
                                                 public std::enable_shared_from_this<SimulatedAccessorySecuritySettings> {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)

public:
    SimulatedAccessorySecuritySettings(const Machine& machine, std::shared_ptr<Platform::NotificationCenter> systemCenter);
    ~SimulatedAccessorySecuritySettings() override;

    State state() const override;
    State trackState(std::function<void()> onChange) override;

    bool available() const { return state().available; }
    QString statusText() const { return state().status; }

    // What the platform's accessory daemon does: stores the state and announces the change.
    bool setState(const State& state, QString* error);
    // Stores the availability and announces it; the status text stays.
    bool setAvailable(bool available, QString* error);

    static const QString kChangedNotification;
    static const QString kAvailableKey;
    static const QString kStatusKey;

signals:
    // On this object's thread, after the observers were called.
    void changed();

private:
    State readFile() const;
    void reload();

    StateFile m_file;
    std::shared_ptr<Platform::NotificationCenter> m_systemCenter;
    QMutex m_reloadMutex;  // one reload at a time, so that the last read wins
    mutable QMutex m_mutex;
    mutable std::optional<State> m_state;
    std::vector<std::function<void()>> m_observers;
};

} // namespace Simulated
