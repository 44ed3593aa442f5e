#include "LogWriter.h"

#include <QSemaphore>

LogWriter& LogWriter::shared()
{
    static LogWriter writer;
    return writer;
}

LogWriter::LogWriter()
{
    // One thread: what is handed over first is written first.
    m_thread.setMaxThreadCount(1);
}

void LogWriter::post(std::function<void()> write)
{
    m_thread.start(std::move(write));
}

void LogWriter::waitForWritten()
{
    QSemaphore written;
    post([&written] { written.release(); });
    written.acquire();
}
