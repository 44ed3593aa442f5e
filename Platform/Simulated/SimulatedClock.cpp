/*
 * Gives out time and timers either from the system clock and QTimer or, in manual mode, from a
 * queue that is moved by hand. Manual timers and single shots place a ManualEntry in the shared
 * State, and advance takes entries out in due order, sets the time to each one's due moment and
 * runs its callback. One mutex guards State and is released around callbacks, so a callback may
 * start, stop or create timers on the same clock.
 */
#include "SimulatedClock.h"

#include <QPointer>
#include <QTimer>

#include <map>

namespace Simulated {

struct ManualEntry {
    QPointer<QObject> context;
    std::function<void()> callback;
    std::chrono::milliseconds interval{0};
    bool repeating = false;
};

// schedule and cancel do not lock: the caller must hold the mutex, which is not recursive.
struct SimulatedClock::State {
    QMutex mutex;
    QDateTime now = QDateTime::currentDateTimeUtc();
    quint64 nextId = 1;
    // Due time (ms since the clock's start) and an id that keeps equal due times in order.
    std::map<std::pair<qint64, quint64>, std::shared_ptr<ManualEntry>> due;
    qint64 elapsed = 0;

    quint64 schedule(std::shared_ptr<ManualEntry> entry)
    {
        const quint64 id = nextId++;
        // std::move is just a cast here, so the interval can still be read while the key is built.
        // At elapsed 250 an interval of 100 is due at 350.
        due.emplace(std::make_pair(elapsed + entry->interval.count(), id), std::move(entry));
        return id;
    }
    void cancel(const std::shared_ptr<ManualEntry>& entry)
    {
        // An entry does not know its key, so the whole map is searched for it.
        for (auto it = due.begin(); it != due.end();) {
            if (it->second == entry)
                it = due.erase(it);
            else
                ++it;
        }
    }
};

namespace {

class RealTimer final : public Platform::Timer {
public:
    RealTimer(std::chrono::milliseconds interval, bool repeating, QObject* context, std::function<void()> callback)
    {
        m_timer.setInterval(interval);
        m_timer.setSingleShot(!repeating);
        // With a context given, Qt drops the connection when that object is destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, context, std::move(callback));
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class ManualTimer final : public Platform::Timer {
public:
    ManualTimer(std::shared_ptr<SimulatedClock::State> state, std::shared_ptr<ManualEntry> entry)
        : m_state(std::move(state)), m_entry(std::move(entry))
    {
    }
    ~ManualTimer() override { stop(); }
    void start() override
    {
        QMutexLocker lock(&m_state->mutex);
        // Taking the entry out first makes a restart count from now and keeps a timer from being
        // queued twice.
        m_state->cancel(m_entry);
        m_state->schedule(m_entry);
    }
    void stop() override
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->cancel(m_entry);
    }
    bool isActive() const override
    {
        QMutexLocker lock(&m_state->mutex);
        for (const auto& [key, entry] : m_state->due)
            if (entry == m_entry)
                return true;
        return false;
    }

private:
    // Shared, so a timer that outlives its clock can still stop itself on destruction.
    std::shared_ptr<SimulatedClock::State> m_state;
    std::shared_ptr<ManualEntry> m_entry;
};

} // namespace

SimulatedClock::SimulatedClock(bool manual) : m_manual(manual), m_state(std::make_shared<State>()) {}

SimulatedClock::~SimulatedClock() = default;

QDateTime SimulatedClock::now() const
{
    if (!m_manual)
        return QDateTime::currentDateTimeUtc();
    QMutexLocker lock(&m_state->mutex);
    return m_state->now;
}

std::unique_ptr<Platform::Timer> SimulatedClock::createTimer(std::chrono::milliseconds interval, bool repeating,
                                                             QObject* context, std::function<void()> callback)
{
    if (!m_manual)
        return std::make_unique<RealTimer>(interval, repeating, context, std::move(callback));
    auto entry = std::make_shared<ManualEntry>(ManualEntry{context, std::move(callback), interval, repeating});
    return std::make_unique<ManualTimer>(m_state, std::move(entry));
}

void SimulatedClock::singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback)
{
    if (!m_manual) {
        QTimer::singleShot(delay, context, std::move(callback));
        return;
    }
    QMutexLocker lock(&m_state->mutex);
    m_state->schedule(std::make_shared<ManualEntry>(ManualEntry{context, std::move(callback), delay, false}));
}

QList<std::chrono::milliseconds> SimulatedClock::waiting() const
{
    Q_ASSERT(m_manual);
    QMutexLocker lock(&m_state->mutex);
    QList<std::chrono::milliseconds> delays;
    for (const auto& [key, entry] : m_state->due)
        delays.append(std::chrono::milliseconds(key.first - m_state->elapsed));
    return delays;
}

void SimulatedClock::advance(std::chrono::milliseconds by)
{
    Q_ASSERT(m_manual);
    qint64 target = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        target = m_state->elapsed + by.count();
    }
    // A repeating timer of 100 advanced by 250 fires at 100 and 200, then waits at 300 with 50
    // left. Entries that callbacks add up to the target fire in this same call.
    for (;;) {
        std::shared_ptr<ManualEntry> entry;
        {
            QMutexLocker lock(&m_state->mutex);
            if (m_state->due.empty() || m_state->due.begin()->first.first > target)
                break;
            auto first = m_state->due.begin();
            const qint64 when = first->first.first;
            entry = first->second;
            m_state->due.erase(first);
            m_state->now = m_state->now.addMSecs(when - m_state->elapsed);
            m_state->elapsed = when;
            // Queued again before its callback runs, so stop() inside the callback takes effect. A
            // repeating interval of 0 would stay due forever and never let the loop end.
            if (entry->repeating && entry->interval.count() > 0)
                m_state->schedule(entry);
        }
        // The local pointer keeps the callback alive even if it destroys its own timer.
        if (entry->context)
            entry->callback();
    }
    QMutexLocker lock(&m_state->mutex);
    m_state->now = m_state->now.addMSecs(target - m_state->elapsed);
    m_state->elapsed = target;
}

} // namespace Simulated
