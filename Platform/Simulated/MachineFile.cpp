#include "MachineFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>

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

bool write(const QString& path, QByteArrayView bytes, QString* error, Platform::SafeFile::Access access, qint64 maxBytes)
{
    QString reason = leavesMachine(path);
    if (reason.isEmpty() && bytes.size() > maxBytes)
        reason = QStringLiteral("it would hold %1 bytes, more than the %2 a file may hold").arg(bytes.size()).arg(maxBytes);
    if (reason.isEmpty())
        reason = makeFolderOf(path);
    if (reason.isEmpty() && Platform::SafeFile::write(path, bytes, access, &reason))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
    return false;
}

bool makeFolders(const QString& path, QString* error)
{
    const QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo::exists(parent) && !makeFolders(parent, error))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || (errno == EEXIST && QFileInfo(path).isDir()))
        return true;
    if (error)
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

QString makeFolderOf(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    QString error;
    return makeFolders(folder, &error) ? QString() : error;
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
    if (reason.isEmpty())
        reason = MachineFile::makeFolderOf(m_file);
    errno = 0;
    if (reason.isEmpty() && !m_lock.tryLock(kWaitMs)) {
        const int code = errno;  // of the lock file's creation or writing
        if (m_lock.error() == QLockFile::LockFailedError)
            reason = QStringLiteral("another process is changing it");
        else if (m_lock.error() == QLockFile::PermissionError)
            reason = QStringLiteral("its lock %1.lock cannot be made: no permission to write in its folder").arg(m_file);
        else if (code != 0)
            reason = QStringLiteral("its lock %1.lock cannot be made: %2").arg(m_file, QString::fromLocal8Bit(std::strerror(code)));
        else
            reason = QStringLiteral("its lock %1.lock cannot be made").arg(m_file);
    }
    if (reason.isEmpty()) {
        removeLeftovers();
        return std::nullopt;
    }
    return QStringLiteral("cannot change %1: %2").arg(m_file, reason);
}

void FileLock::removeLeftovers() const
{
    // A writer stopped between writing its new copy and putting it in place (killed, the power
    // gone) leaves that copy beside the file: ".<name>.<8 hexadecimal digits>". Every writer of
    // the file holds this lock, so none of them is writing one now.
    const QFileInfo info(m_file);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    const QStringList found = QDir(info.path()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) {
        const QStringView suffix = QStringView(name).sliced(prefix.size());
        const bool temporary = suffix.size() == 8 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        });
        const QString path = info.path() + QLatin1Char('/') + name;
        if (temporary && Platform::SafeFile::notARegularFile(path).isEmpty())
            ::unlink(QFile::encodeName(path).constData());
    }
}

} // namespace Simulated
