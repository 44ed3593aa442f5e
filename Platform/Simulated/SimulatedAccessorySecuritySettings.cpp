/*
 * Serves a cached copy of the accessory state and refreshes it by notification. The setters only
 * write the file and post; the cache changes when that post, or another of the same name, leads to
 * reload() on a pool thread. reload() then calls the waiting observers and queues changed() for
 * the object's own thread. The object has to be owned by a shared_ptr, or no reload takes place.
 */
#include "SimulatedAccessorySecuritySettings.h"

#include "Platform/NotificationCenter.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

const QString SimulatedAccessorySecuritySettings::kChangedNotification =
    QStringLiteral("com.orvane.accessorysecurity.changed");
const QString SimulatedAccessorySecuritySettings::kAvailableKey = QStringLiteral("Available");
const QString SimulatedAccessorySecuritySettings::kStatusKey = QStringLiteral("Status");

SimulatedAccessorySecuritySettings::SimulatedAccessorySecuritySettings(
    const Machine& machine, std::shared_ptr<Platform::NotificationCenter> systemCenter)
    : m_file(machine.path(QStringLiteral("accessories.plist"))), m_systemCenter(std::move(systemCenter))
{
    m_systemCenter->addObserver(kChangedNotification, this, [this](const QString&, const QVariantMap&) {
        // The daemon's answer may take a while: read off this thread.
        (void)QtConcurrent::run([weak = weak_from_this()] {
            // The object may be gone by the time the pool gets here; while the read runs, the
            // locked pointer keeps it alive.
            if (const auto self = weak.lock())
                self->reload();
        });
    });
}

SimulatedAccessorySecuritySettings::~SimulatedAccessorySecuritySettings() = default;

// An unreadable state reads as unavailable (and is logged).
Platform::AccessorySecuritySettings::State SimulatedAccessorySecuritySettings::readFile() const
{
    const StateFile::Contents contents = m_file.read();
    return State{contents.boolean(kAvailableKey).value_or(false), contents.text(kStatusKey).value_or(QString())};
}

Platform::AccessorySecuritySettings::State SimulatedAccessorySecuritySettings::state() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_state)
        m_state = readFile();
    return *m_state;
}

Platform::AccessorySecuritySettings::State SimulatedAccessorySecuritySettings::trackState(std::function<void()> onChange)
{
    QMutexLocker lock(&m_mutex);
    if (!m_state)
        m_state = readFile();
    // Added under the same lock as the state is taken, so no change falls between the two: a later
    // reload that finds a difference calls this observer.
    m_observers.push_back(std::move(onChange));
    return *m_state;
}

void SimulatedAccessorySecuritySettings::reload()
{
    // Taken before m_mutex and held while the observers run, so an observer must not wait for
    // another reload to finish.
    QMutexLocker serial(&m_reloadMutex);
    const State fresh = readFile();
    std::vector<std::function<void()>> observers;
    {
        QMutexLocker lock(&m_mutex);
        // An m_state not yet read equals no state, so the first reload without an earlier question
        // counts as a change. When nothing changed, the observers stay registered.
        if (m_state == fresh)
            return;
        m_state = fresh;
        // Emptying the list makes each registration good for one change. An observer can call
        // trackState() again from its call, as m_mutex is free by then.
        observers.swap(m_observers);
    }
    for (const auto& observer : observers)
        observer();
    QMetaObject::invokeMethod(this, &SimulatedAccessorySecuritySettings::changed, Qt::QueuedConnection);
}

bool SimulatedAccessorySecuritySettings::setState(const State& state, QString* error)
{
    const bool written = succeeded(m_file.update([&state](QVariantMap& values) {
        values.insert(kAvailableKey, state.available);
        values.insert(kStatusKey, state.status);
        return true;
    }), error);
    // Only the file is new at this point: state() may give the old value until the reload is done.
    if (written)
        m_systemCenter->post(kChangedNotification);
    return written;
}

bool SimulatedAccessorySecuritySettings::setAvailable(bool available, QString* error)
{
    const bool written = succeeded(m_file.update([available](QVariantMap& values) {
        values.insert(kAvailableKey, available);
        return true;
    }), error);
    if (written)
        m_systemCenter->post(kChangedNotification);
    return written;
}

} // namespace Simulated
