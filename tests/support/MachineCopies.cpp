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

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

bool MachineCopies::seed(QString* error)
{
    return TestMachine::seed(templatePath(), Simulated::DemoMachine::Content::Demo, 0, error);
}

namespace {

// Called straight after the failed call: errno is read before anything else can change it.
QString systemError(const QString& what, const std::filesystem::path& path)
{
    const int code = errno;
    return what.arg(QFile::decodeName(path.c_str()), QString::fromLocal8Bit(std::strerror(code)));
}

// Gives `to` the times of `from` (a link keeps its own: they mean nothing); the reason when it
// cannot.
QString keepTimes(const std::filesystem::path& from, const std::filesystem::path& to)
{
    struct stat st = {};
    if (::lstat(from.c_str(), &st) != 0)
        return systemError(QStringLiteral("cannot read %1: %2"), from);
    if (S_ISLNK(st.st_mode))
        return {};
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
        return systemError(QStringLiteral("cannot copy the times of %1: %2"), to);
    return {};
}

// Copies the folder `from` to the new folder `to` as it stands: every file, folder and link, with
// their permissions (the copy keeps those) and times. Folders get their times last, once nothing
// more is written in them. The reason when it cannot.
QString copyTree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto failed = [&] {
        return QStringLiteral("cannot copy %1: %2").arg(QFile::decodeName(from.c_str()), QString::fromStdString(error.message()));
    };
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        return failed();
    std::vector<std::pair<fs::path, fs::path>> folders{{from, to}};
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path target = to / it->path().lexically_relative(from);
        if (it->is_directory() && !it->is_symlink())
            folders.emplace_back(it->path(), target);
        else if (QString reason = keepTimes(it->path(), target); !reason.isEmpty())
            return reason;
    }
    if (error)
        return failed();
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (QString reason = keepTimes(folder->first, folder->second); !reason.isEmpty())
            return reason;
    }
    return {};
}

} // namespace

QString MachineCopies::copy(const QString& name) const
{
    const QString path = m_dir.filePath(name);
    const QString reason = copyTree(QFile::encodeName(templatePath()).constData(), QFile::encodeName(path).constData());
    if (!reason.isEmpty())
        QTest::qFail(qPrintable(reason), __FILE__, __LINE__);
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
