// A process ends when its application object goes, whatever is still queued for the GUI thread
// then: a load's token held by a queued step, a background step waiting on the GUI thread. Each
// case runs in a child process (this executable, with the case's name), which must exit.

#include "Support/PendingLoads.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

const char kCaseArgument[] = "--exit-case";

// The child: sets the case up, then lets the application object go with it in place.
int runCase(int argc, char** argv, const QByteArray& name)
{
    if (name == "queued load step, widgets application" || name == "queued load step, core application") {
        std::unique_ptr<QCoreApplication> app;
        if (name.contains("widgets"))
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        // A load handed on to its next step, a turn of the event loop later, that never comes.
        PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("queued step"));
        QTimer::singleShot(0, app.get(), [loading] {});
        return 0;
    }
    if (name == "background step waiting on the GUI thread") {
        QObject onGuiThread;
        QCoreApplication app(argc, argv);
        PendingLoads::shared();  // as in every process that shows the pane
        auto going = std::make_shared<std::atomic_bool>(false);
        QThreadPool::globalInstance()->start([going, receiver = &onGuiThread] {
            while (!going->load())
                QThread::msleep(1);
            QMetaObject::invokeMethod(receiver, [] {}, Qt::BlockingQueuedConnection);
        });
        going->store(true);
        return 0;
    }
    return 2;
}

} // namespace

class TestQueuedAtExit : public QObject {
    Q_OBJECT

private slots:
    void theProcessEnds_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char* name : {"queued load step, widgets application", "queued load step, core application",
                                 "background step waiting on the GUI thread"})
            QTest::newRow(name) << QByteArray(name);
    }

    void theProcessEnds()
    {
        QFETCH(QByteArray, name);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kCaseArgument), QString::fromLatin1(name)});
        QVERIFY(child.waitForStarted());
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            QFAIL("the process did not end");
        }
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kCaseArgument) == 0)
        return runCase(argc, argv, QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    TestQueuedAtExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QueuedAtExit.moc"
