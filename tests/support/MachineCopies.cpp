#include "MachineCopies.h"

#include "Platform/Simulated/DemoMachine.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>

bool MachineCopies::seed(QString* error)
{
    if (!m_dir.isValid()) {
        *error = m_dir.errorString();
        return false;
    }
    return Simulated::DemoMachine::seed(Simulated::Machine(templatePath()), {}, error);
}

QString MachineCopies::fresh(const QString& name) const
{
    const QString path = m_dir.filePath(name);
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), templatePath(), path});
    copy.waitForFinished();
    return path;
}

MachineCopies::Run MachineCopies::dovractl(const QString& machine, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{QStringLiteral("--machine"), machine} + args);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QMap<QString, QByteArray> MachineCopies::snapshot(const QString& machine)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(machine, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("-wal")) || path.endsWith(QLatin1String("-shm"))
            || path.endsWith(QLatin1String(".lock")))
            continue;
        if (it.fileInfo().isDir()) {
            entries.insert(path, "folder");
            continue;
        }
        QFile file(path);
        entries.insert(path, file.open(QIODevice::ReadOnly)
                                 ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                 : QByteArray("unreadable"));
    }
    return entries;
}
