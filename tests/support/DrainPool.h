#pragma once

#include <QThreadPool>

// Waits, last of all, for the work the pane sent to the pool.
struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};
