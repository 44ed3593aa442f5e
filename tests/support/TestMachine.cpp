/*
 * Seeds a simulated machine in a folder, installs a platform over it for as long as the object
 * lives, and drains background work before that platform goes. The constructor needs the folder
 * seeded before it builds the platform on the same path. The static functions take a path of their
 * own and so need no installed platform, while dovractl() reaches this object's folder from a
 * separate process.
 */
#include "TestMachine.h"

#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedLocationService.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

bool TestMachine::seed(const QString& path, Simulated::DemoMachine::Content content, int largeAppCount,
                       QString* error)
{
    Simulated::DemoMachine::SeedOptions options;
    options.content = content;
    options.largeAppCount = largeAppCount;
    options.passwordHashCost = Simulated::PasswordHashes::Cost::Least;
    QString reason;
    if (Simulated::DemoMachine::seed(Simulated::Machine(path), options, &reason))
        return true;
    if (error)
        *error = reason;
    else
        qWarning("cannot seed %s: %s", qPrintable(path), qPrintable(reason));
    return false;
}

TestMachine::TestMachine(Simulated::DemoMachine::Content content, int largeAppCount)
{
    QString error;
    // A constructor has no result to report failure with, so a machine that cannot be seeded ends
    // the whole test program.
    if (!seed(path(), content, largeAppCount, &error))
        qFatal("cannot seed a test machine: %s", qPrintable(error));
    m_platform = std::make_unique<Simulated::SimulatedPlatform>(path(), Simulated::SimulatedPlatform::Options{true});
    m_platform->install();
}

TestMachine::~TestMachine()
{
    // Shared pane objects outlive a test's machine: let their background reads end before the
    // services go away, and deliver what they posted back, also while they run (a step may wait
    // for its answer on this thread).
    m_platform->releaseHeldCalls();
    m_platform->location().accessRecording().waitForIdle();
    // waitForDone(10) gives up after 10 ms if tasks still run, so events are delivered between
    // short waits. There is no overall limit: a task that never ends hangs the test here.
    while (!QThreadPool::globalInstance()->waitForDone(10))
        QCoreApplication::sendPostedEvents();
    // A task may post its answer after the loop's last delivery, and an idle pool skips the loop
    // body altogether.
    QCoreApplication::sendPostedEvents();
    m_platform.reset();
}

int TestMachine::dovractl(const QStringList& args, QString* out, QString* err) const
{
    QProcess process;
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{QStringLiteral("--machine"), path()} + args);
    // Also false when the program cannot start; -1 then leaves *out and *err untouched.
    if (!process.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash gives -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool TestMachine::setUserValue(const QString& machine, const QString& name, const QString& key, const QVariant& value)
{
    const QString file = Simulated::Machine(machine).usersFile();
    QVariantMap root = Platform::PropertyList::readFile(file).toMap();
    QVariantList users = root.value(QStringLiteral("users")).toList();
    bool found = false;
    for (QVariant& entry : users) {
        // This map is a copy: the change has to go back into the entry, and the list back into the
        // root, to reach the file.
        QVariantMap user = entry.toMap();
        if (user.value(QStringLiteral("name")) != name)
            continue;
        user.insert(key, value);
        entry = user;
        found = true;
    }
    root.insert(QStringLiteral("users"), users);
    // With no matching user the file is not written at all.
    return found && Platform::PropertyList::writeFile(file, root);
}
