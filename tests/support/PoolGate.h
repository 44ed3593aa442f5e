#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

// Holds every thread of the shared pool until it goes out of scope, so that work queued there
// meanwhile waits: what a test starts is still in flight when the test makes its next move,
// however fast the machine. On a loaded machine the gate's own tasks may start only after it is
// gone: they share the semaphore, so that they find it open then. While it holds, nothing may
// draw a window (the raster painter fills large areas on the shared pool): no clicks or event
// loops inside its scope, only direct calls and posted meta-calls.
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
    const std::shared_ptr<QSemaphore> m_open = std::make_shared<QSemaphore>();
};
