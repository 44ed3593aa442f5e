#include "LogWriter.h"

#include <QSemaphore>

#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The writer yields to the threads whose work is shown (reading, filing, counting) while they
// run, and writes at full speed once they are idle. Qt's thread priorities do not reach the
// scheduler on Linux short of the idle class, which could keep the lines back for good on a
// busy machine; a higher nice value of this one thread keeps them moving.
void lowerWriterPriority()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (std::exchange(lowered, true))
        return;
    constexpr int kWriterNice = 10;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kWriterNice);
#endif
}

} // namespace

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
    m_thread.start([write = std::move(write)] {
        lowerWriterPriority();
        write();
    });
}

void LogWriter::waitForWritten()
{
    QSemaphore written;
    post([&written] { written.release(); });
    written.acquire();
}

void LogWriter::Source::post(std::function<void()> write)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_closed)
        shared().post(std::move(write));
}

void LogWriter::Source::close()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_closed = true;
    }
    shared().waitForWritten();
}
