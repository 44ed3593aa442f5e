/*
 * Gives a machine's stores their file operations and keeps these from passing through linked
 * folders. Reading, writing, listing and removing first ask leavesMachine(), which depends on a
 * process-wide table of open roots: a machine has to be added there before its paths are checked.
 * Writing also makes the missing folders, then hands the bytes to Platform::SafeFile. None of
 * these operations takes a lock, so a caller that changes a file holds a FileLock from before its
 * read until after its write.
 */
#include "MachineFile.h"

#include "StoredValue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Simulated {

namespace MachineFile {

namespace {

QMutex rootsMutex;
// Number of opens for each cleaned root path, guarded by rootsMutex; an entry is erased when its
// count reaches zero.
QHash<QString, int> openRoots;

QString cleanAbsolute(const QString& path)
{
    // Works on the text alone: "/m/a/../b" becomes "/m/b", while links stay in the path. Resolving
    // them here would hide the very links that leaves() looks for.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void addRoot(const QString& root)
{
    QMutexLocker lock(&rootsMutex);
    // A root not yet in the table starts at 0, so its first add makes 1. Opened twice, it stands
    // at 2 and is still checked after one removeRoot().
    ++openRoots[cleanAbsolute(root)];
}

void removeRoot(const QString& root)
{
    QMutexLocker lock(&rootsMutex);
    const auto it = openRoots.find(cleanAbsolute(root));
    // find() adds no entry, so removing a root that was never added changes nothing.
    if (it != openRoots.end() && --*it <= 0)
        openRoots.erase(it);
}

namespace {

// Why the path leads out of its machine: a folder on its way from the machine's root (and the
// path itself, when `itself`) that is a symbolic link or no folder.
QString leaves(const QString& path, bool itself)
{
    const QString absolute = cleanAbsolute(path);
    QString root;
    {
        // The lock covers only the search of the table; the file system calls below run without
        // it.
        QMutexLocker lock(&rootsMutex);
        for (auto it = openRoots.cbegin(); it != openRoots.cend(); ++it) {
            // The longest matching root wins: with "/m" and "/m/sub" both open, "/m/sub/x/f" is
            // checked from "/m/sub". The added slash keeps "/m" from matching "/m2/f".
            if (it.key().size() > root.size() && absolute.startsWith(it.key() + QLatin1Char('/')))
                root = it.key();
        }
    }
    if (root.isEmpty())
        return {};
    const QStringList parts = absolute.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The walk starts below the root, so the root itself may be reached through a link.
    QString folder = root;
    // For "/m/a/b/f" under "/m" the parts are a, b and f. Without `itself` the loop checks a and
    // b; with it, f as well.
    for (qsizetype i = 0; i + (itself ? 0 : 1) < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts.at(i);
        struct stat status {};
        // lstat() describes a link itself; stat() would describe its target, and the link test
        // below could never be true.
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
            return {};  // nothing there yet: what is made here is made inside
        if (S_ISLNK(status.st_mode))
            return QStringLiteral("the folder %1 is a symbolic link").arg(folder);
        if (!S_ISDIR(status.st_mode))
            return QStringLiteral("%1 is not a folder").arg(folder);
    }
    return {};
}

} // namespace

QString leavesMachine(const QString& path)
{
    // The last part is left to the operation that follows: list() opens it with O_NOFOLLOW, and
    // remove() unlinks a link rather than its target.
    return leaves(path, false);
}

Platform::SafeFile::Found read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    bytes->clear();
    QString reason = leavesMachine(path);
    // Starting as Refused lets a path that leads out of its machine share the error text below
    // with a refusal by SafeFile. Other outcomes leave *error untouched.
    Platform::SafeFile::Found found = Platform::SafeFile::Found::Refused;
    if (reason.isEmpty())
        found = Platform::SafeFile::read(path, maxBytes, bytes, &reason);
    if (found == Platform::SafeFile::Found::Refused)
        *error = QStringLiteral("cannot read %1: %2").arg(path, reason);
    return found;
}

bool write(const QString& path, QByteArrayView bytes, QString* error, Platform::SafeFile::Access access, qint64 maxBytes)
{
    // Asked before anything touches the disk, so a refused change does not even make a folder. Its
    // line is passed on as it is, without "cannot write".
    if (const std::optional<QString> refusal = StoredValue::changeRefusal()) {
        if (error)
            *error = *refusal;
        return false;
    }
    QString reason = leavesMachine(path);
    // Each step runs only while there is no reason yet, so the first failure is the one reported.
    // The size is tested before the folder is made, so bytes that are too many leave no new folder
    // behind.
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

namespace {

bool makeMissingFolders(const QString& path, QString* error)
{
    const QString parent = QFileInfo(path).path();
    // Goes up to the nearest folder that exists, then makes the missing ones on the way back: with
    // only "/m" there, "/m/a/b" makes "/m/a" and then "/m/a/b". The first test ends the climb at
    // "/", which is its own parent.
    if (parent != path && !QFileInfo::exists(parent) && !makeMissingFolders(parent, error))
        return false;
    // EEXIST counts as success when a folder is there, as when another process made it first; a
    // file in its place is a failure. The process's umask narrows the mode 0777.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || (errno == EEXIST && QFileInfo(path).isDir()))
        return true;
    if (error)
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool makeFolders(const QString& path, QString* error)
{
    // Checked first: a folder made or found through a link would be outside the machine.
    if (const QString reason = leaves(path, true); !reason.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, reason);
        return false;
    }
    return makeMissingFolders(path, error);
}

QString makeFolderOf(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    QString error;
    return makeFolders(folder, &error) ? QString() : error;
}

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

std::optional<QStringList> list(const QString& folder, QString* error)
{
    const QByteArray native = QFile::encodeName(folder);
    QString reason = leavesMachine(folder);
    struct stat status {};
    if (reason.isEmpty() && ::lstat(native.constData(), &status) != 0) {
        if (errno == ENOENT)
            return QStringList();
        reason = systemError(errno);
    }
    if (reason.isEmpty() && !S_ISDIR(status.st_mode))
        reason = Platform::SafeFile::kindOfEntry(status.st_mode) + QStringLiteral(", not a folder");
    // Opened without following a link, and checked again on the descriptor.
    const int fd = reason.isEmpty() ? ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    // An entry that took the folder's place after the lstat() above, a link or a file, ends here
    // with ENOTDIR or ELOOP.
    if (reason.isEmpty() && fd < 0)
        reason = errno == ENOTDIR || errno == ELOOP ? QStringLiteral("no folder") : systemError(errno);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    // After a successful fdopendir() the descriptor belongs to `dir` and closedir() closes it;
    // after a failed one it must be closed here. The reason is taken first because close() may
    // change errno.
    if (fd >= 0 && !dir) {
        reason = systemError(errno);
        ::close(fd);
    }
    QStringList names;
    while (dir) {
        // readdir() returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                reason = systemError(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    if (dir)
        ::closedir(dir);
    // After an error halfway, the names gathered so far are dropped: a caller gets the whole list
    // or none.
    if (reason.isEmpty())
        return names;
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(folder, reason);
    return std::nullopt;
}

std::optional<bool> exists(const QString& path, QString* error)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return true;
    // ENOTDIR means that a part of the way is a file, so nothing can lie beneath it.
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(path, systemError(errno));
    return std::nullopt;
}

bool remove(const QString& path, QString* error)
{
    QString reason = leavesMachine(path);
    if (reason.isEmpty()) {
        // A file that is already gone is the result asked for, so ENOENT is a success.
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

// Touches nothing on disk; acquire() does. QLockFile lets go of its lock when destroyed, so a lock
// taken lasts no longer than this object.
FileLock::FileLock(const QString& file) : m_file(file), m_lock(file + QStringLiteral(".lock")) {}

std::optional<QString> FileLock::acquire()
{
    QString reason = MachineFile::leavesMachine(m_file);
    // The lock file lies beside the file, so their folder has to exist before tryLock() can make
    // it.
    if (reason.isEmpty())
        reason = MachineFile::makeFolderOf(m_file);
    // Cleared so that a code other than 0 after a failed tryLock() comes from that call and not
    // from an earlier one.
    errno = 0;
    if (reason.isEmpty() && !m_lock.tryLock(kWaitMs)) {
        const int code = errno;  // of the lock file's creation or writing
        qint64 pid = 0;
        QString host;
        QString application;
        // getLockInfo() succeeds only when the lock file names its holder, which separates a busy
        // file from an unfinished lock. EROFS is kept out of the permission case below, so that a
        // read-only file system is reported in the system's own words.
        if (m_lock.error() == QLockFile::LockFailedError && m_lock.getLockInfo(&pid, &host, &application))
            reason = QStringLiteral("another process is changing it");
        else if (m_lock.error() == QLockFile::LockFailedError)
            // A writer stopped between making its lock and writing its id into it: no process
            // can be asked whether it still runs.
            reason = QStringLiteral("its lock %1.lock names no process that holds it; it counts as stale %2 s after it was made")
                         .arg(m_file)
                         .arg(m_lock.staleLockTime() / 1000);
        else if (m_lock.error() == QLockFile::PermissionError && code != EROFS)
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
    // The copies' names start with a dot, so they are listed only with QDir::Hidden. The pattern
    // also matches longer or unrelated names, which the suffix test sorts out.
    const QStringList found = QDir(info.path()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) {
        const QStringView suffix = QStringView(name).sliced(prefix.size());
        // For "users.plist", ".users.plist.0a1b2c3d" counts as a leftover; ".users.plist.old" is
        // too short and ".users.plist.0A1B2C3D" has capitals, so both stay.
        const bool temporary = suffix.size() == 8 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        });
        const QString path = info.path() + QLatin1Char('/') + name;
        // The result of unlink() is not looked at: a copy that cannot be removed does not keep the
        // caller from its lock.
        if (temporary && Platform::SafeFile::notARegularFile(path).isEmpty())
            ::unlink(QFile::encodeName(path).constData());
    }
}

} // namespace Simulated
