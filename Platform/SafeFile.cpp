#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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

// The new file's name beside the file: hidden, the file's own name and a random part, cut so that
// the folder takes it where the file's own name is as long as the folder allows.
QByteArray temporaryName(const QFileInfo& info)
{
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    const qsizetype room = longest > 0 ? qsizetype(longest) : 255;
    const QString random = QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QString name = info.fileName();
    while (!name.isEmpty() && QFile::encodeName(QLatin1Char('.') + name + random).size() > room)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return folder + '/' + QFile::encodeName(QLatin1Char('.') + name + random);
}

// Gives the new file its name unless something has that name already: 0, else the error (EEXIST
// when the name is taken).
int renameWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    // A file system that cannot rename so: a second name for the file, refused where the name is
    // taken, then its temporary name goes.
    if (::link(from, to) != 0)
        return errno;
    ::unlink(from);
    return 0;
}

// The bytes as the file at the path, through a new file beside it that takes its place once it is
// whole; in place of a regular file there only when `replace` allows.
Placed place(const QString& path, QByteArrayView bytes, Access access, bool replace, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    const bool exists = ::lstat(native.constData(), &status) == 0;
    if (!exists && errno != ENOENT) {
        *reason = systemError(errno);
        return Placed::Failed;
    }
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
    return place(path, bytes, access, /*replace*/ true, reason) == Placed::Written;
}

Placed writeNew(const QString& path, QByteArrayView bytes, QString* reason)
{
    return place(path, bytes, Access::AsBefore, /*replace*/ false, reason);
}

} // namespace Platform::SafeFile
