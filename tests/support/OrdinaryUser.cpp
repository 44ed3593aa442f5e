/*
 * Reruns the current test row in a child process under another user id and turns the child's exit
 * code and printed result lines into an outcome. The prerequisites are checked first, and a
 * missing one returns skipped with its reason as the output. Once the child is started the outcome
 * stands at failed, and only a zero exit code with a matching line for the row changes it.
 */
#include "OrdinaryUser.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

bool OrdinaryUser::isThisProcess()
{
    return ::geteuid() != 0;
}

OrdinaryUser::Run OrdinaryUser::runRow(const QStringList& environment)
{
    using Outcome = Run::Outcome;
    if (isThisProcess())
        return {Outcome::skipped, u"not the superuser: no process can be started as another user"_qs};
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
    if (setpriv.isEmpty())
        return {Outcome::skipped, u"no setpriv to start a process as another user"_qs};
    // A home and runtime folder of the user's own.
    QTemporaryDir home;
    // The superuser creates this folder, so without the change of owner the child could not use
    // its own home.
    const QByteArray homePath = QFile::encodeName(home.path());
    if (!home.isValid() || ::chown(homePath.constData(), kId, kId) != 0 || ::chmod(homePath.constData(), 0700) != 0)
        return {Outcome::skipped, u"no home folder for another user"_qs};
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(u"HOME"_qs, home.path());
    variables.insert(u"XDG_RUNTIME_DIR"_qs, home.path());
    variables.remove(u"XDG_CONFIG_HOME"_qs);
    variables.remove(u"SENTIVA_TEST_SHARD"_qs);
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c". Coming last, these entries
    // override the values set above.
    for (const QString& variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    const QString function = QString::fromUtf8(QTest::currentTestFunction());
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    child.setProcessEnvironment(variables);
    child.setWorkingDirectory(home.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {u"--reuid=%1"_qs.arg(kId), u"--regid=%1"_qs.arg(kId), u"--clear-groups"_qs,
                          QCoreApplication::applicationFilePath(), tag.isEmpty() ? function : function + u':' + tag});
    const bool ended = child.waitForFinished(10 * 60 * 1000);
    Run run{Outcome::failed, QString::fromLocal8Bit(child.readAll())};
    if (!ended) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return run;
    // Function "opens" with tag "locked" gives "::opens(locked)". Matching it keeps the PASS lines
    // of initTestCase and cleanupTestCase from counting as the row's.
    const QString row = u"::"_qs + function + u'(' + tag + u')';
    const auto printed = [&run, &row](const QString& verdict) {
        const QStringList lines = run.output.split(u'\n');
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QString& line) { return line.startsWith(verdict) && line.contains(row); });
    };
    if (child.exitCode() == 0 && printed(u"PASS   :"_qs))
        run.outcome = Outcome::passed;
    else if (child.exitCode() == 0 && printed(u"SKIP   :"_qs))
        run.outcome = Outcome::skipped;
    return run;
}
