#include "MachineFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Simulated {

namespace MachineFile {

namespace {

QMutex rootsMutex;
QHash<QString, int> openRoots;

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void addRoot(const QString& root)
{
    QMutexLocker lock(&rootsMutex);
    ++openRoots[cleanAbsolute(root)];
}

void removeRoot(const QString& root)
{
    QMutexLocker lock(&rootsMutex);
    const auto it = openRoots.find(cleanAbsolute(root));
    if (it != openRoots.end() && --*it <= 0)
        openRoots.erase(it);
}

QString leavesMachine(const QString& path)
{
    const QString absolute = cleanAbsolute(path);
    QString root;
    {
        QMutexLocker lock(&rootsMutex);
        for (auto it = openRoots.cbegin(); it != openRoots.cend(); ++it) {
            if (it.key().size() > root.size() && absolute.startsWith(it.key() + QLatin1Char('/')))
                root = it.key();
        }
    }
    if (root.isEmpty())
        return {};
    const QStringList parts = absolute.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts.at(i);
        struct stat status {};
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
            return {};  // nothing there yet: what is made here is made inside
        if (S_ISLNK(status.st_mode))
            return QStringLiteral("the folder %1 is a symbolic link").arg(folder);
        if (!S_ISDIR(status.st_mode))
            return QStringLiteral("%1 is not a folder").arg(folder);
    }
    return {};
}

Platform::SafeFile::Found read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    bytes->clear();
    QString reason = leavesMachine(path);
    Platform::SafeFile::Found found = Platform::SafeFile::Found::Refused;
    if (reason.isEmpty())
        found = Platform::SafeFile::read(path, maxBytes, bytes, &reason);
    if (found == Platform::SafeFile::Found::Refused)
        *error = QStringLiteral("cannot read %1: %2").arg(path, reason);
    return found;
}

bool write(const QString& path, QByteArrayView bytes, QString* error, Platform::SafeFile::Access access)
{
    QString reason = leavesMachine(path);
    if (reason.isEmpty() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        reason = QStringLiteral("its folder cannot be made");
    if (reason.isEmpty() && Platform::SafeFile::write(path, bytes, access, &reason))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
    return false;
}

bool remove(const QString& path, QString* error)
{
    QString reason = leavesMachine(path);
    if (reason.isEmpty()) {
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return true;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (error)
        *error = QStringLiteral("cannot delete %1: %2").arg(path, reason);
    return false;
}

QString unusable(const QString& path)
{
    const QString reason = leavesMachine(path);
    return reason.isEmpty() ? Platform::SafeFile::notARegularFile(path) : reason;
}

} // namespace MachineFile

FileLock::FileLock(const QString& file) : m_file(file), m_lock(file + QStringLiteral(".lock")) {}

std::optional<QString> FileLock::acquire()
{
    QString reason = MachineFile::leavesMachine(m_file);
    if (reason.isEmpty() && !QDir().mkpath(QFileInfo(m_file).absolutePath()))
        reason = QStringLiteral("its folder cannot be made");
    if (reason.isEmpty() && !m_lock.tryLock(kWaitMs)) {
        reason = m_lock.error() == QLockFile::LockFailedError
                     ? QStringLiteral("another process is changing it")
                     : QStringLiteral("its lock %1.lock cannot be made").arg(m_file);
    }
    if (reason.isEmpty())
        return std::nullopt;
    return QStringLiteral("cannot change %1: %2").arg(m_file, reason);
}

} // namespace Simulated
