/*
 * Keeps at most one drain per queue on the global thread pool: enqueue starts one only when none
 * is running, and drain takes jobs from the front until the list is empty.
 */
#include "SerialQueue.h"

#include <QThreadPool>

SerialQueue::SerialQueue() : m_state(std::make_shared<State>()) {}

void SerialQueue::enqueue(std::function<void()> job)
{
    {
        const QMutexLocker lock(&m_state->mutex);
        m_state->pending.push_back(std::move(job));
        if (m_state->draining)
            return;  // the running drain takes it in its turn
        m_state->draining = true;
    }
    QThreadPool::globalInstance()->start([state = m_state] { drain(state); });
}

void SerialQueue::drain(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> job;
        {
            const QMutexLocker lock(&state->mutex);
            // The flag falls under the same lock that saw the list empty, so the next job handed
            // over starts a new drain.
            if (state->pending.empty()) {
                state->draining = false;
                return;
            }
            job = std::move(state->pending.front());
            state->pending.pop_front();
        }
        // Run without the mutex, so that enqueue never waits for a job to end.
        job();
    }
}
