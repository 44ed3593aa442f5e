#include "Platform.h"

#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <vector>

namespace Platform {
namespace {

// The installed set never changes once published, and a set that was replaced or taken away
// is kept: work still under way on another thread (a late timer of a long-lived pane object in
// a test, say) goes on against the services it started with instead of against freed ones.
std::atomic<const Services*> current{nullptr};
QMutex retiredMutex;
std::vector<const Services*>* retired = new std::vector<const Services*>;

void publish(const Services* next)
{
    const Services* previous = current.exchange(next, std::memory_order_acq_rel);
    if (previous) {
        QMutexLocker lock(&retiredMutex);
        retired->push_back(previous);
    }
}

} // namespace

const Services& services()
{
    const Services* s = current.load(std::memory_order_acquire);
    Q_ASSERT_X(s, "Platform::services", "no platform installed");
    return *s;
}

void install(Services s)
{
    publish(new Services(std::move(s)));
}

} // namespace Platform
