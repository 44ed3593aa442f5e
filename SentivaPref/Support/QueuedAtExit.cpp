#include "QueuedAtExit.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <utility>

namespace Sentiva {

namespace {

constexpr int kRounds = 8;

void deleteQueuedEvents()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // A step on the pool may post (and wait for) its answer until it ends: each round deletes
    // what was posted meanwhile, which releases a step waiting for its answer to run.
    do
        QCoreApplication::removePostedEvents(nullptr);
    while (!pool->waitForDone(10));
    // The destructors of the events deleted last may have posted more (a load that ends posts
    // its settling), and theirs more again: a few rounds delete those too.
    for (int round = 0; round < kRounds; ++round)
        QCoreApplication::removePostedEvents(nullptr);
}

} // namespace

void deleteQueuedEventsAtExit()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    qAddPostRoutine(deleteQueuedEvents);
}

} // namespace Sentiva
