#pragma once

#include <QFuture>
#include <QMutex>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>

// Work that runs off the GUI thread one piece at a time, in the order it was handed over: the
// saves of one model or of one setting, so that a change made later never overtakes an earlier
// one and the last change made is the one stored. Each piece runs on the shared pool once the
// one before it has ended; nothing of the queue waits when it goes (work already handed over
// still runs), so a model may own one and be destroyed while its last save runs.
//
// A queue may be used from any thread; the work must not touch objects of the GUI thread.
class SerialQueue {
public:
    SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // The one queue of an owner that lives as long as the program (a setting that outlives the
    // sheets showing it, a store shared by every row), made when first asked for.
    template <typename Owner>
    static SerialQueue& of()
    {
        static SerialQueue queue;
        return queue;
    }

    // Queues the work; its future ends with the work's result once it has run.
    template <typename Work>
    auto run(Work work) -> QFuture<std::invoke_result_t<Work&>>
    {
        using Result = std::invoke_result_t<Work&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        enqueue([promise, work = std::make_shared<Work>(std::move(work))] {
            if constexpr (std::is_void_v<Result>)
                (*work)();
            else
                promise->addResult((*work)());
            promise->finish();
        });
        return future;
    }

private:
    struct State {
        QMutex mutex;
        std::deque<std::function<void()>> pending;
        bool draining = false;
    };
    void enqueue(std::function<void()> job);
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
