// Finding installed apps by bundle identifier through the machine's app index: what installs
// keep in it, what a fresh workspace (another process) reads, and when the bundles are read
// again.

#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/Simulated/Bundles.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

// The workspace of a process that starts now, over the same machine.
std::unique_ptr<Simulated::SimulatedWorkspace> freshWorkspace(const TestMachine& machine)
{
    return std::make_unique<Simulated::SimulatedWorkspace>(Simulated::Machine(machine.path()), nullptr);
}

} // namespace

class TestSimulatedWorkspace : public QObject {
    Q_OBJECT

private slots:
    void installedAppsAreFoundWithoutReadingBundles()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        const QString alpha = workspace.installApplication(u"com.test.alpha"_qs, u"Alpha"_qs);
        const std::optional<QStringList> more =
            workspace.installApplications({{u"com.test.beta"_qs, u"Beta"_qs}, {u"com.test.gamma"_qs, u"Gamma"_qs}});
        QVERIFY(!alpha.isEmpty());
        QVERIFY(more && more->size() == 2);

        const auto fresh = freshWorkspace(machine);
        QCOMPARE(fresh->applicationPath(u"com.test.alpha"_qs), alpha);
        QCOMPARE(fresh->applicationPaths({u"com.test.beta"_qs, u"com.test.gamma"_qs, u"com.test.none"_qs}),
                 (QHash<QString, QString>{{u"com.test.beta"_qs, more->at(0)}, {u"com.test.gamma"_qs, more->at(1)}}));
        QCOMPARE(fresh->infoReadsOnGuiThread(), 0u);

        // Another process's install reaches a workspace that has already read the index.
        QCOMPARE(machine.dovractl({u"app"_qs, u"install"_qs, u"com.test.delta"_qs, u"Delta"_qs}), 0);
        QCOMPARE(fresh->applicationPath(u"com.test.delta"_qs), MachineLayout::app(u"Delta"_qs, machine.path()));
        QCOMPARE(fresh->infoReadsOnGuiThread(), 0u);
    }

    void changesBehindTheIndexAreFound()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        const QString apps = machine.platform().machine().applicationsDir();
        const QString gone = workspace.installApplication(u"com.test.gone"_qs, u"Gone"_qs);
        workspace.installApplication(u"com.test.kept"_qs, u"Kept"_qs);
        QVERIFY(workspace.applicationPath(u"com.test.gone"_qs) == gone);

        // A bundle made and one removed without the workspace.
        QVERIFY(Simulated::Bundles::createApplication(apps + u"/Copied.app"_qs, u"com.test.copied"_qs, u"Copied"_qs));
        QVERIFY(QDir(gone).removeRecursively());
        const auto fresh = freshWorkspace(machine);
        for (auto* reader : {&workspace, fresh.get()}) {
            QCOMPARE(reader->applicationPath(u"com.test.copied"_qs), apps + u"/Copied.app"_qs);
            QCOMPARE(reader->applicationPath(u"com.test.gone"_qs), QString());
            QCOMPARE(reader->applicationPath(u"com.test.kept"_qs), apps + u"/Kept.app"_qs);
        }
        // The bundles were read once, and the index written again for the next process.
        const auto next = freshWorkspace(machine);
        QCOMPARE(next->installedApplications().size(), 2);
        QCOMPARE(next->infoReadsOnGuiThread(), 0u);

        // An app installed again under the same name with another identifier replaces the first.
        workspace.installApplication(u"com.test.renamed"_qs, u"Kept"_qs);
        const auto after = freshWorkspace(machine);
        QCOMPARE(after->applicationPath(u"com.test.kept"_qs), QString());
        QCOMPARE(after->applicationPath(u"com.test.renamed"_qs), apps + u"/Kept.app"_qs);
    }

    void damagedIndexStillFindsApps()
    {
        TestMachine machine;
        auto& workspace = machine.platform().workspace();
        workspace.installApplication(u"com.test.alpha"_qs, u"Alpha"_qs);
        QFile index(machine.platform().machine().applicationIndexFile());
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write("not a property list");
        index.close();

        const auto fresh = freshWorkspace(machine);
        QVERIFY(!fresh->applicationPath(u"com.test.alpha"_qs).isEmpty());
        // Installing still works; the damaged file is left as it is.
        QVERIFY(!fresh->installApplication(u"com.test.beta"_qs, u"Beta"_qs).isEmpty());
        QVERIFY(!freshWorkspace(machine)->applicationPath(u"com.test.beta"_qs).isEmpty());
        QVERIFY(index.open(QIODevice::ReadOnly));
        QCOMPARE(index.readAll(), QByteArray("not a property list"));
    }

    // An app's drawn icon is the same whichever process installs it: two installs by two runs of
    // dovractl, on two machines, write the same picture.
    void appIconsAreTheSameOnEveryRun()
    {
        TestMachine first;
        TestMachine second;
        QByteArray icons[2];
        int i = 0;
        for (TestMachine* machine : {&first, &second}) {
            QCOMPARE(machine->dovractl({u"app"_qs, u"install"_qs, u"com.test.painted"_qs, u"Painted"_qs}), 0);
            QFile icon(Simulated::Bundles::iconPath(freshWorkspace(*machine)->applicationPath(u"com.test.painted"_qs)));
            QVERIFY2(icon.open(QIODevice::ReadOnly), qPrintable(icon.fileName()));
            icons[i++] = icon.readAll();
        }
        QVERIFY(!icons[0].isEmpty());
        QVERIFY(icons[0] == icons[1]);
    }
};

QTEST_MAIN(TestSimulatedWorkspace)
#include "tst_SimulatedWorkspace.moc"
