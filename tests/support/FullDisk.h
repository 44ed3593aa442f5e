#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/resource.h>

// A disk that is full past a point, made without privileges: in a process whose file-size limit
// is N bytes, every write that would take a file past N bytes fails (EFBIG), as writes on a full
// disk fail (ENOSPC). The signal such a write raises is ignored, so that the writer sees the error.
namespace FullDisk {

// Limits a child process; call before it starts.
inline void limit(QProcess& process, qint64 bytes)
{
    process.setChildProcessModifier([bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

// Runs dovractl on the machine with the limit; its exit code (-1 when it crashed or hung), with
// its standard error in *err.
inline int dovractl(const QString& machine, const QStringList& args, qint64 bytes, QString* err)
{
    QProcess process;
    limit(process, bytes);
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{QStringLiteral("--machine"), machine} + args);
    if (!process.waitForFinished(120000))
        return -1;
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Limits this process while it lives (its soft limit only, so that it can be lifted again). Every
// thread's writes are limited: keep it to the moment that needs it.
class InThisProcess {
public:
    explicit InThisProcess(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~InThisProcess()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_handler);
    }
    InThisProcess(const InThisProcess&) = delete;
    InThisProcess& operator=(const InThisProcess&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace FullDisk
