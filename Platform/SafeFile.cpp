#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::SafeFile {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a file of that kind is, as a reason to refuse it; empty for a regular file.
QString kindReason(mode_t mode)
{
    return S_ISREG(mode) ? QString() : kindOfEntry(mode) + QStringLiteral(", not a file");
}

QString sizeText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("larger than %1").arg(sizeText(maxBytes));
}

// Opens with the flags after lstat found a regular file (or nothing, when creating); checks
// again on the descriptor, so that nothing swapped in between is used.
int openChecked(const QByteArray& native, int flags, unsigned mode, bool* missing, QString* reason)
{
    const int fd = ::open(native.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT && missing)
            *missing = true;
        else if (code == ELOOP)
            *reason = kindReason(S_IFLNK);
        else
            *reason = systemError(code);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        *reason = systemError(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = kindReason(status.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, QByteArrayView bytes, QString* reason)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *reason = systemError(errno);
            return false;
        }
        if (written == 0) {
            *reason = QStringLiteral("nothing could be written");
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

QString kindOfEntry(unsigned mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

QString notARegularFile(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? QString() : systemError(errno);
    return kindReason(status.st_mode);
}

int openRegularForReading(const QString& path, bool* missing, QString* reason)
{
    *missing = false;
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        if (errno == ENOENT)
            *missing = true;
        else
            *reason = systemError(errno);
        return -1;
    }
    // A named pipe or device is never opened: opening one may block or act.
    if (!S_ISREG(status.st_mode)) {
        *reason = kindReason(status.st_mode);
        return -1;
    }
    return openChecked(native, O_RDONLY, 0, missing, reason);
}

int openRegularForAppending(const QString& path, unsigned mode, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        *reason = kindReason(status.st_mode);
        return -1;
    }
    return openChecked(native, O_RDWR | O_APPEND | O_CREAT, mode, nullptr, reason);
}

Found read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason)
{
    bytes->clear();
    bool missing = false;
    const int fd = openRegularForReading(path, &missing, reason);
    if (fd < 0)
        return missing ? Found::Missing : Found::Refused;
    struct stat status {};
    const bool sized = ::fstat(fd, &status) == 0;
    if (sized && status.st_size > maxBytes) {
        ::close(fd);
        *reason = tooLarge(maxBytes);
        return Found::Refused;
    }
    QByteArray data;
    data.reserve(sized ? qsizetype(status.st_size) : 0);
    // Read to the end, whatever the size said: the file may grow while it is read.
    for (;;) {
        const qsizetype at = data.size();
        data.resize(at + kReadChunk);
        const ssize_t got = ::read(fd, data.data() + at, size_t(kReadChunk));
        if (got < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            *reason = systemError(code);
            return Found::Refused;
        }
        data.resize(at + got);
        if (data.size() > maxBytes) {
            ::close(fd);
            *reason = tooLarge(maxBytes);
            return Found::Refused;
        }
        if (got == 0)
            break;
    }
    ::close(fd);
    *bytes = std::move(data);
    return Found::File;
}

namespace {

// The random part of a new file's name: a dot and eight hexadecimal digits.
constexpr qsizetype kRandomPart = 9;

// The new file's name beside the file, up to its random part: hidden, the file's own name, cut so
// that the folder takes the whole name where the file's own name is as long as the folder allows.
QByteArray temporaryPrefix(const QFileInfo& info)
{
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    const qsizetype room = longest > 0 ? qsizetype(longest) : 255;
    QString name = info.fileName();
    while (!name.isEmpty() && QFile::encodeName(QLatin1Char('.') + name).size() + kRandomPart > room)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return QFile::encodeName(QLatin1Char('.') + name);
}

QByteArray temporaryName(const QFileInfo& info)
{
    const QString random = QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    return QFile::encodeName(info.absolutePath()) + '/' + temporaryPrefix(info) + random.toLatin1();
}

bool isRandomPart(const char* text)
{
    if (text[0] != '.')
        return false;
    for (int at = 1; at < kRandomPart; ++at)
        if (!std::isxdigit(static_cast<unsigned char>(text[at])) || std::isupper(static_cast<unsigned char>(text[at])))
            return false;
    return text[kRandomPart] == '\0';
}

Identity identityOf(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

// Swaps the two entries: 0, else the error.
int exchange(const char* one, const char* other)
{
    return ::renameat2(AT_FDCWD, one, AT_FDCWD, other, RENAME_EXCHANGE) == 0 ? 0 : errno;
}

bool cannotRenameSo(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

// Gives the new file its name unless something has that name already: 0, else the error (EEXIST
// when the name is taken).
int renameWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (!cannotRenameSo(errno))
        return errno;
    // A file system that cannot rename so: a second name for the file, refused where the name is
    // taken, then its temporary name goes.
    if (::link(from, to) != 0)
        return errno;
    ::unlink(from);
    return 0;
}

// The bytes as the file at the path, through a new file beside it that takes its place once it is
// whole; in place of a regular file there only when `replace` allows, and then, with `expected`,
// only in place of that entry.
Placed place(const QString& path, QByteArrayView bytes, Access access, bool replace, const Identity* expected,
             QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    bool exists = ::lstat(native.constData(), &status) == 0;
    if (!exists && errno != ENOENT) {
        *reason = systemError(errno);
        return Placed::Failed;
    }
    if (exists && expected && identityOf(status) != *expected)
        return Placed::Taken;
    // What was expected is gone: nothing is replaced.
    if (!exists && expected)
        replace = false;
    if (exists && !replace)
        return Placed::Taken;
    if (exists && !S_ISREG(status.st_mode)) {
        *reason = kindReason(status.st_mode);
        return Placed::Failed;
    }
    // Beside the old file so that the rename stays on one file system. A new file of the process's
    // own default takes its permissions from the umask as the open applies it.
    const QFileInfo info(path);
    const unsigned createMode = access == Access::OwnerOnly || exists ? 0600 : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(info);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST) {
            *reason = systemError(errno);
            return Placed::Failed;
        }
    }
    if (fd < 0) {
        *reason = QStringLiteral("no name for a new file is free");
        return Placed::Failed;
    }
    // Held until the write ends, with the process if it is killed: a temporary that no one holds
    // is one a write left (removeStaleTemporaries).
    ::flock(fd, LOCK_EX | LOCK_NB);
    const auto fail = [&](const QString& why) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        *reason = why;
        return Placed::Failed;
    };
    if (access == Access::AsBefore && exists && ::fchmod(fd, status.st_mode & 07777) != 0)
        return fail(systemError(errno));
    if (!writeAll(fd, bytes, reason))
        return fail(*reason);
    // Whatever the disk could not take shows here at the latest. A file system that cannot sync
    // says so with EINVAL and has nothing more to write.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return fail(systemError(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return fail(systemError(errno));
    if (replace && expected) {
        // The new file and the one there swap places in one step; the one that left is looked at
        // where the new file was. Anything but the expected entry goes back, as it was.
        const int swapped = exchange(temporary.constData(), native.constData());
        if (swapped == 0) {
            struct stat left {};
            if (::lstat(temporary.constData(), &left) == 0 && identityOf(left) == *expected) {
                ::unlink(temporary.constData());
                return Placed::Written;
            }
            if (const int back = exchange(temporary.constData(), native.constData()); back != 0) {
                // The place went meanwhile: what had taken it is put back there, never removed
                // with the new file's name it holds now.
                if (renameWithoutReplacing(temporary.constData(), native.constData()) != 0) {
                    *reason = QStringLiteral("%1; what had taken the file's place is kept as %2")
                                  .arg(systemError(back), QFile::decodeName(temporary));
                    return Placed::Failed;
                }
            } else {
                ::unlink(temporary.constData());
            }
            *reason = QString();
            return Placed::Taken;
        }
        if (swapped == ENOENT)
            replace = false;  // gone meanwhile: the new file takes the free place, if it still is
        else if (!cannotRenameSo(swapped))
            return fail(systemError(swapped));
        else if (::lstat(native.constData(), &status) != 0)
            replace = false;
        else if (identityOf(status) != *expected) {
            // A file system that cannot swap: looked at just before the rename.
            fail(QString());
            return Placed::Taken;
        }
    }
    if (replace) {
        if (::rename(temporary.constData(), native.constData()) != 0)
            return fail(systemError(errno));
        return Placed::Written;
    }
    const int refused = renameWithoutReplacing(temporary.constData(), native.constData());
    if (refused == EEXIST) {
        fail(QString());
        return Placed::Taken;
    }
    if (refused != 0)
        return fail(systemError(refused));
    return Placed::Written;
}

} // namespace

bool write(const QString& path, QByteArrayView bytes, Access access, QString* reason)
{
    return place(path, bytes, access, /*replace*/ true, nullptr, reason) == Placed::Written;
}

Placed writeNew(const QString& path, QByteArrayView bytes, QString* reason)
{
    return place(path, bytes, Access::AsBefore, /*replace*/ false, nullptr, reason);
}

Placed replace(const QString& path, QByteArrayView bytes, const Identity& expected, QString* reason)
{
    return place(path, bytes, Access::AsBefore, /*replace*/ true, &expected, reason);
}

namespace {

// The most links one path is followed through, as the kernel allows.
constexpr int kMostLinks = 40;

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Whether the kernel follows the link (of that lstat) in its folder when it protects shared
// folders: not when the folder is sticky and everyone may write in it, unless the link is the
// follower's own or the folder's owner's.
bool followed(const struct stat& link, const QString& path)
{
    struct stat folder {};
    if (::stat(QFile::encodeName(folderOf(path)).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

} // namespace

bool Occupant::sameAs(const Occupant& other) const
{
    return kind == other.kind && linked == other.linked && place == other.place && entry == other.entry
           && file == other.file;
}

Occupant occupantOf(const QString& path)
{
    Occupant occupant;
    occupant.file = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status {};
        if (::lstat(QFile::encodeName(occupant.file).constData(), &status) != 0) {
            const int code = errno;
            if (code == ENOENT) {
                occupant.kind = occupant.linked ? Occupant::Kind::LinkToNothing : Occupant::Kind::Nothing;
            } else if (code == ELOOP) {
                occupant.kind = Occupant::Kind::LinkNowhere;
            } else {
                occupant.kind = Occupant::Kind::Unknown;
                occupant.reason = systemError(code);
            }
            return occupant;
        }
        if (links == 0)
            occupant.place = identityOf(status);
        if (!S_ISLNK(status.st_mode)) {
            occupant.entry = identityOf(status);
            occupant.mode = status.st_mode;
            occupant.kind = S_ISREG(status.st_mode) ? Occupant::Kind::File : Occupant::Kind::Other;
            occupant.readOnly = S_ISREG(status.st_mode)
                                && ::faccessat(AT_FDCWD, QFile::encodeName(occupant.file).constData(), W_OK, AT_EACCESS) != 0
                                && errno == EACCES;
            return occupant;
        }
        occupant.linked = true;
        if (!followed(status, occupant.file)) {
            occupant.kind = Occupant::Kind::LinkNotFollowed;
            return occupant;
        }
        QByteArray target(qsizetype(PATH_MAX), Qt::Uninitialized);
        const ssize_t length = ::readlink(QFile::encodeName(occupant.file).constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            occupant.kind = Occupant::Kind::Unknown;
            occupant.reason = systemError(length < 0 ? errno : ENAMETOOLONG);
            return occupant;
        }
        target.truncate(length);
        const QString leadsTo = QFile::decodeName(target);
        occupant.file = leadsTo.startsWith(QLatin1Char('/')) ? leadsTo : folderOf(occupant.file) + QLatin1Char('/') + leadsTo;
    }
    occupant.kind = Occupant::Kind::LinkNowhere;
    return occupant;
}

QString linkReason(Occupant::Kind kind)
{
    switch (kind) {
    case Occupant::Kind::LinkToNothing:
        return QStringLiteral("a symbolic link to a file that does not exist");
    case Occupant::Kind::LinkNowhere:
        return QStringLiteral("a link that leads nowhere");
    case Occupant::Kind::LinkNotFollowed:
        return QStringLiteral("a link of another user's in a folder that everyone may write in, which is not followed");
    case Occupant::Kind::Nothing:
    case Occupant::Kind::File:
    case Occupant::Kind::Other:
    case Occupant::Kind::Unknown:
        break;
    }
    return QString();
}

namespace {

// A temporary is taken as left behind once it has not been written for this long: a write that
// has just made its temporary may not hold its lock yet.
constexpr std::time_t kStaleAfterSeconds = 60;

} // namespace

void removeStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = temporaryPrefix(info);
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return;
    QList<QByteArray> found;
    while (const dirent* entry = ::readdir(entries)) {
        const qsizetype length = qsizetype(std::strlen(entry->d_name));
        if (length == prefix.size() + kRandomPart && std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) == 0
            && isRandomPart(entry->d_name + prefix.size()))
            found.append(folder + '/' + QByteArray(entry->d_name, length));
    }
    ::closedir(entries);
    const std::time_t now = std::time(nullptr);
    for (const QByteArray& temporary : std::as_const(found)) {
        const int fd = ::open(temporary.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat status {};
        struct stat named {};
        const bool left = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
                          && status.st_nlink == 1 && now - status.st_mtime > kStaleAfterSeconds
                          && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                          && ::lstat(temporary.constData(), &named) == 0 && identityOf(named) == identityOf(status);
        if (left)
            ::unlink(temporary.constData());
        ::close(fd);
    }
}

} // namespace Platform::SafeFile
