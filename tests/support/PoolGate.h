#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

// Holds every thread of the shared pool until it goes out of scope, so that work queued there
// meanwhile waits: what a test starts is still in flight when the test makes its next move,
// however fast the machine. A holder that starts only after the gate is gone (its thread was
// busy) passes at once: the semaphore lives as long as any holder.
class PoolGate {
public:
    PoolGate()
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([open = m_open] { open->acquire(); });
    }
    ~PoolGate() { m_open->release(m_threads); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;

private:
    const int m_threads = QThreadPool::globalInstance()->maxThreadCount();
    std::shared_ptr<QSemaphore> m_open = std::make_shared<QSemaphore>();
};
