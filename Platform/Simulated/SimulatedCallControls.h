#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <type_traits>

namespace Simulated {

// Test controls over the calls of a simulated service, by kind of call: fail the next call of a
// kind, or hold every call of a kind until it is released. A held call waits on the thread that
// made it (or, for a call that answers later, on the thread that answers it).
template <typename Call>
    requires std::is_enum_v<Call>
class SimulatedCallControls {
public:
    SimulatedCallControls() = default;
    SimulatedCallControls(const SimulatedCallControls&) = delete;
    SimulatedCallControls& operator=(const SimulatedCallControls&) = delete;

    void failNext(Call call)
    {
        QMutexLocker lock(&m_mutex);
        m_failNext |= bit(call);
    }
    void hold(Call call)
    {
        QMutexLocker lock(&m_mutex);
        m_held |= bit(call);
    }
    void release(Call call)
    {
        QMutexLocker lock(&m_mutex);
        m_held &= ~bit(call);
        m_released.wakeAll();
    }
    void releaseAll()
    {
        QMutexLocker lock(&m_mutex);
        m_held = 0;
        m_released.wakeAll();
    }
    // Whether a call of that kind is held now.
    bool isHeld(Call call) const
    {
        QMutexLocker lock(&m_mutex);
        return m_held & bit(call);
    }
    // How many calls wait while held.
    int waiting() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waiting;
    }

    // Entered by every call: waits while calls of its kind are held, then answers whether this
    // call is to fail.
    bool enter(Call call)
    {
        QMutexLocker lock(&m_mutex);
        ++m_waiting;
        while (m_held & bit(call))
            m_released.wait(&m_mutex);
        --m_waiting;
        const bool fail = m_failNext & bit(call);
        m_failNext &= ~bit(call);
        return fail;
    }

private:
    static quint32 bit(Call call) { return quint32(1) << quint32(call); }

    mutable QMutex m_mutex;
    QWaitCondition m_released;
    quint32 m_failNext = 0;
    quint32 m_held = 0;
    int m_waiting = 0;
};

} // namespace Simulated
