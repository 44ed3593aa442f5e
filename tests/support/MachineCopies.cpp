#include "MachineCopies.h"

#include "TestMachine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

bool MachineCopies::seed(QString* error)
{
    return TestMachine::seed(templatePath(), Simulated::DemoMachine::Content::Demo, 0, error);
}

QString MachineCopies::copy(const QString& name) const
{
    const QString path = m_dir.filePath(name);
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), templatePath(), path});
    copy.waitForFinished();
    return path;
}

QString MachineCopies::copyForThisRow() const
{
    // A row's name may hold a slash (a file of the machine): it names no folder of its own.
    return copy(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').replace(u'/', u'_'));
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
