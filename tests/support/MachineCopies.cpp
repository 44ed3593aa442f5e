#include "MachineCopies.h"

#include "Platform/Simulated/DemoMachine.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

bool MachineCopies::seed(QString* error)
{
    return Simulated::DemoMachine::seed(Simulated::Machine(templatePath()), {}, error);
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
    // Only letters and digits of the row's name: it may hold slashes and spaces.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    return copy(QString::fromLatin1(QTest::currentDataTag()).replace(others, QStringLiteral("-")));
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

void MachineCopiesTest::initTestCase()
{
    QString error;
    QVERIFY2(m_copies.seed(&error), qPrintable(error));
}
