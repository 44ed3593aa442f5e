#pragma once

#include <QMutex>
#include <QThreadPool>

#include <functional>

// The one thread that writes the log lines other threads make in bulk. A thread that reads many
// items, a log line each, keeps their fields as it goes and hands them over a batch at a time;
// it spends its time reading, not formatting and writing lines. Batches are written one after
// the other, in the order they were handed over, whichever thread handed them. The writer's
// thread gives way to busier ones: nothing shown waits for the lines.
class LogWriter {
public:
    static LogWriter& shared();

    // Runs `write` (which logs the batch's lines) on the writer's thread, after every batch
    // handed over before.
    void post(std::function<void()> write);
    // Returns once every batch handed over before has been written. Never from `write` itself.
    void waitForWritten();

    // The batches of one owner that may go while a thread of its own still hands them over (a
    // model whose query reads on). The owner closes it as it goes: that returns once what was
    // handed over is written, so that no line of the owner is left for the program's last
    // moments; what is handed over after is dropped, as the owner is gone.
    class Source {
    public:
        void post(std::function<void()> write);
        void close();

    private:
        QMutex m_mutex;
        bool m_closed = false;
    };

private:
    LogWriter();
    QThreadPool m_thread;
};
