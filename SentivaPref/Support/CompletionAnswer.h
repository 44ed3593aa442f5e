#pragma once

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

// Lets a coroutine on the GUI thread await a platform call that answers through a completion,
// once, on a thread of the platform's choosing:
//
//     CompletionAnswer<Status> status;
//     connection->getStatus(status.completion());
//     co_await status.finished();
//     if (const std::optional<Status> answer = status.answer()) …
//
// The answer stays none when the platform let go of the completion without calling it.
template <typename Answer>
class CompletionAnswer {
public:
    CompletionAnswer()
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_finished = promise->future();
        m_promise = promise;
    }

    // The completion to hand to the platform. Only the completion keeps the promise, so that a
    // completion dropped uncalled still ends the wait.
    std::function<void(Answer)> completion()
    {
        return [promise = std::move(m_promise), answer = m_answer](Answer value) {
            if (!promise)
                return;
            *answer = std::move(value);
            promise->finish();
        };
    }

    QFuture<void> finished() const { return m_finished; }
    const std::optional<Answer>& answer() const { return *m_answer; }

private:
    std::shared_ptr<std::optional<Answer>> m_answer = std::make_shared<std::optional<Answer>>();
    std::shared_ptr<QPromise<void>> m_promise;
    QFuture<void> m_finished;
};
