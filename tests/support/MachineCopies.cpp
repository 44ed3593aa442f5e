#include "MachineCopies.h"

#include "TestMachine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

bool MachineCopies::seed(QString* error)
{
    return TestMachine::seed(templatePath(), Simulated::DemoMachine::Content::Demo, 0, error);
}

namespace {

// Gives `to` the permissions and times of `from` (a link keeps its own: they mean nothing).
void keepAttributes(const std::filesystem::path& from, const std::filesystem::path& to)
{
    struct stat st = {};
    if (::lstat(from.c_str(), &st) != 0)
        QFAIL(qPrintable(QStringLiteral("cannot read %1: %2").arg(QString::fromStdString(from), QString::fromLocal8Bit(std::strerror(errno)))));
    if (S_ISLNK(st.st_mode))
        return;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0 || ::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
        QFAIL(qPrintable(QStringLiteral("cannot copy %1's attributes: %2").arg(QString::fromStdString(to), QString::fromLocal8Bit(std::strerror(errno)))));
}

// Copies the folder `from` to the new folder `to` as it stands: every file, folder and link, with
// their permissions and times. Folders get theirs last, once nothing more is written in them.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        QFAIL(qPrintable(QStringLiteral("cannot copy %1: %2").arg(QString::fromStdString(from), QString::fromStdString(error.message()))));
    std::vector<std::pair<fs::path, fs::path>> folders{{from, to}};
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory() && !it->is_symlink())
            folders.emplace_back(it->path(), target);
        else
            keepAttributes(it->path(), target);
    }
    if (error)
        QFAIL(qPrintable(QStringLiteral("cannot read %1: %2").arg(QString::fromStdString(from), QString::fromStdString(error.message()))));
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        keepAttributes(folder->first, folder->second);
}

} // namespace

QString MachineCopies::copy(const QString& name) const
{
    const QString path = m_dir.filePath(name);
    copyTree(QFile::encodeName(templatePath()).toStdString(), QFile::encodeName(path).toStdString());
    return path;
}

QString MachineCopies::copyForThisRow() const
{
    // Two functions may have rows of one name. A row's name may hold a slash (a file of the
    // machine): it names no folder of its own.
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').replace(u'/', u'_');
    return copy(QString::fromLatin1(QTest::currentTestFunction()) + u'-' + row);
}

QByteArray MachineCopies::snapshot(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link:" + QFile::encodeName(info.symLinkTarget());
    if (info.isDir())
        return "folder:" + entries(path).join(u',').toUtf8();
    if (!info.exists())
        return "missing";
    if (!info.isFile())
        return "special";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList MachineCopies::entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

int MachineCopies::dovractl(const QString& machine, const QStringList& args, QString* out, QString* err,
                            const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{QStringLiteral("--machine"), machine} + args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QMap<QString, QByteArray> MachineCopies::machineSnapshot(const QString& machine)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(machine, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("-wal")) || path.endsWith(QLatin1String("-shm"))
            || path.endsWith(QLatin1String(".lock")))
            continue;
        entries.insert(path, it.fileInfo().isDir() ? QByteArray("folder") : snapshot(path));
    }
    return entries;
}

void MachineCopiesTest::initTestCase()
{
    QString error;
    QVERIFY2(m_copies.seed(&error), qPrintable(error));
}
