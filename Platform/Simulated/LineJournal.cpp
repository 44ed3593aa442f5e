#include "LineJournal.h"

#include "MachineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "StateFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Simulated {

namespace {

constexpr qint64 kReadChunk = 256 * 1024;
// How much of a journal's start a reader keeps, to know the file again.
constexpr qint64 kHeadBytes = 256;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Opens the journal for appending, making it owner-only when it is missing: only a regular file
// inside the machine, never through a link or into a named pipe or device.
bool openForAppending(const QString& path, QFile* file, QString* error, bool makeFolder)
{
    QString reason = MachineFile::leavesMachine(path);
    // A post to a machine that has no journal folder yet makes it, as a state file's write does.
    if (makeFolder && reason.isEmpty())
        reason = MachineFile::makeFolderOf(path);
    const int fd = reason.isEmpty() ? Platform::SafeFile::openRegularForAppending(path, 0600, &reason) : -1;
    if (fd < 0)
        return fail(error, QStringLiteral("cannot open %1: %2").arg(path, reason));
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, QStringLiteral("cannot open %1: %2").arg(path, file->errorString()));
    }
    return true;
}

// Opens the journal for reading, on the same terms.
bool openForReading(const QString& path, QFile* file, QString* error)
{
    bool missing = false;
    QString reason = MachineFile::leavesMachine(path);
    const int fd = reason.isEmpty() ? Platform::SafeFile::openRegularForReading(path, &missing, &reason) : -1;
    if (fd < 0)
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, missing ? QStringLiteral("no such file") : reason));
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file->errorString()));
    }
    return true;
}

} // namespace

bool LineJournal::create(QString* error) const
{
    QFile file;
    return openForAppending(m_path, &file, error, false);
}

bool LineJournal::append(QByteArrayView line, QString* error) const
{
    if (line.contains('\n'))
        return fail(error, QStringLiteral("a line for %1 holds a line break").arg(m_path));
    if (line.size() > kMaxLineBytes)
        return fail(error, QStringLiteral("a line for %1 is longer than %2 bytes").arg(m_path).arg(kMaxLineBytes));
    QFile file;
    if (!openForAppending(m_path, &file, error, true))
        return false;
    QByteArray record;
    record.reserve(line.size() + 2);
    // A writer that stopped halfway left a line without its end: end it, so that ours stays whole.
    const qint64 size = file.size();
    char last = '\n';
    if (size > 0 && (!file.seek(size - 1) || file.read(&last, 1) != 1))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
    if (last != '\n')
        record += '\n';
    record += line;
    record += '\n';
    return writeWhole(file.handle(), record, error);
}

bool LineJournal::writeWhole(int fd, QByteArrayView record, QString* error) const
{
    // Appended piece by piece when the system takes less at a time; a write that fails part-way
    // (a full disk) takes its piece back, so that no reader ever sees a part of the line as one.
    qsizetype done = 0;
    while (done < record.size()) {
        const ssize_t written = ::write(fd, record.data() + done, size_t(record.size() - done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        const QString reason = written < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing could be written");
        if (done > 0)
            takeBack(fd, done);
        return fail(error, QStringLiteral("cannot write %1: %2").arg(m_path, reason));
    }
    return true;
}

void LineJournal::takeBack(int fd, qsizetype written) const
{
    // The part ends where this descriptor's appends left it. Only a part that is still the end of
    // the journal is cut: the lines another writer appended after it stay, and a reader passes
    // over a part followed by a line break as it passes over any line that is not whole.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat status {};
    if (end < written || ::fstat(fd, &status) != 0 || status.st_size != end)
        return;
    if (::ftruncate(fd, end - written) != 0)
        qCWarning(lcMachineState).noquote()
            << QStringLiteral("cannot take back a part of a line of %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
}

std::optional<QList<QByteArray>> LineJournal::readAll(QString* error) const
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return QList<QByteArray>();
    QString reason;
    Reader reader(m_path, Reader::From::Start);
    QList<QByteArray> lines = reader.readNew(&reason);
    if (!reason.isEmpty()) {
        fail(error, reason);
        return std::nullopt;
    }
    return lines;
}

namespace {

// The device and inode of the file at the path, when there is one (a link is not followed).
std::optional<std::pair<quint64, quint64>> identityOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair{quint64(status.st_dev), quint64(status.st_ino)};
}

} // namespace

LineJournal::Reader::Reader(QString path, From from) : m_path(std::move(path))
{
    m_identity = identityOf(m_path);
    if (from != From::End || !m_identity)
        return;
    QFile file;
    if (openForReading(m_path, &file, nullptr)) {
        m_offset = file.size();
        m_head = file.read(std::min(m_offset, kHeadBytes));
    } else {
        m_offset = QFileInfo(m_path).size();
    }
}

void LineJournal::Reader::startOver()
{
    m_offset = 0;
    m_head.clear();
    m_partial.clear();
    m_skipping = false;
}

QList<QByteArray> LineJournal::Reader::readNew(QString* error)
{
    QList<QByteArray> lines;
    QFile file;
    if (!openForReading(m_path, &file, error)) {
        // A journal that is not there now is read from its start once it is made anew.
        if (!identityOf(m_path)) {
            m_identity.reset();
            startOver();
        }
        return lines;
    }
    struct stat status {};
    const std::optional<std::pair<quint64, quint64>> identity =
        ::fstat(file.handle(), &status) == 0 ? std::optional(std::pair{quint64(status.st_dev), quint64(status.st_ino)})
                                             : std::nullopt;
    const auto head = [&] {
        return file.seek(0) ? file.read(std::min<qint64>(m_offset, kHeadBytes)) : QByteArray();
    };
    if (identity != m_identity || file.size() < m_offset || head() != m_head)
        startOver();
    m_identity = identity;
    if (!file.seek(m_offset)) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
        return lines;
    }
    for (;;) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
            break;
        }
        m_offset += chunk.size();
        qsizetype start = 0;
        while (start < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', start);
            const qsizetype end = newline < 0 ? chunk.size() : newline;
            if (!m_skipping) {
                m_partial.append(chunk.constData() + start, end - start);
                if (m_partial.size() > kMaxLineBytes) {
                    m_partial.clear();
                    m_skipping = true;
                }
            }
            if (newline < 0)
                break;
            if (!m_skipping && !m_partial.isEmpty())
                lines.append(m_partial);
            m_partial.clear();
            m_skipping = false;
            start = newline + 1;
        }
    }
    if (m_head.size() < std::min(m_offset, kHeadBytes))
        m_head = head();
    return lines;
}

} // namespace Simulated
