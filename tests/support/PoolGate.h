#pragma once

#include <QSemaphore>
#include <QThreadPool>

// Holds every thread of the shared pool until it goes out of scope, so that work queued there
// meanwhile waits: what a test starts is still in flight when the test makes its next move,
// however fast the machine.
class PoolGate {
public:
    PoolGate()
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] { m_open.acquire(); });
    }
    ~PoolGate() { m_open.release(m_threads); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;

private:
    const int m_threads = QThreadPool::globalInstance()->maxThreadCount();
    QSemaphore m_open;
};
