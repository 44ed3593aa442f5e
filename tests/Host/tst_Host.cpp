// The host stand-in, run as a person or a check would run it.

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject findNamed(const QJsonObject& node, const QString& name)
{
    if (node.value(u"name"_qs).toString() == name)
        return node;
    for (const QJsonValue& child : node.value(u"children"_qs).toArray()) {
        const QJsonObject found = findNamed(child.toObject(), name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_qs);
    env.remove(u"QT_QPA_PLATFORM"_qs);
    return env;
}

int dovractl(const QString& machine, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{u"--machine"_qs, machine} + args);
    return process.waitForFinished(60000) ? process.exitCode() : -1;
}

// Runs zemvar on the machine with the arguments; its standard output and item tree.
struct Run {
    int exitCode = -1;
    QString output;
    QJsonObject tree;
};
Run zemvar(const QString& machine, const QString& treeFile, const QStringList& args)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(ZEMVAR_PATH),
                  QStringList{u"--machine"_qs, machine, u"--dump-tree"_qs, treeFile, u"--quit-after-load"_qs} + args);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    QFile tree(treeFile);
    if (tree.open(QIODevice::ReadOnly))
        run.tree = QJsonDocument::fromJson(tree.readAll()).object();
    return run;
}

} // namespace

class TestHost : public QObject {
    Q_OBJECT

private slots:
    void screenshotAndTreeWithoutDisplay()
    {
        QTemporaryDir dir;
        QProcess zemvar;
        zemvar.setProcessEnvironment(headless());
        zemvar.start(QStringLiteral(ZEMVAR_PATH),
                     {u"--machine"_qs, dir.filePath(u"m"_qs), u"--screenshot"_qs, dir.filePath(u"s.png"_qs),
                      u"--dump-tree"_qs, dir.filePath(u"t.json"_qs), u"--quit-after-load"_qs});
        QVERIFY(zemvar.waitForFinished(120000));
        QCOMPARE(zemvar.exitCode(), 0);

        const QImage shot(dir.filePath(u"s.png"_qs));
        QVERIFY(!shot.isNull());
        QFile tree(dir.filePath(u"t.json"_qs));
        QVERIFY(tree.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(tree.readAll()).object();
        const QJsonObject main = findNamed(root, u"MainView"_qs);
        QVERIFY(!main.isEmpty());
        for (const QString& key : {u"role"_qs, u"text"_qs, u"checked"_qs, u"enabled"_qs, u"visible"_qs, u"children"_qs})
            QVERIFY2(main.contains(key), qPrintable(key));
        // The demo machine was seeded on first use.
        QVERIFY(QFile::exists(dir.filePath(u"m/machine.plist"_qs)));
    }

    void revealOpensThePrivacyServicePage()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QCOMPARE(dovractl(machine, {u"seed"_qs, u"--empty"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"app"_qs, u"install"_qs, u"com.example.Snapper"_qs, u"Snapper"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"app"_qs, u"install"_qs, u"com.example.Meetly"_qs, u"Meetly"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.example.Snapper"_qs, u"full"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.example.Meetly"_qs, u"none"_qs}), 0);

        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_Camera"_qs});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(findNamed(run.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Camera"_qs);
        QVERIFY(!findNamed(run.tree, u"BackButton"_qs).isEmpty());
        // One switch per app, as the consent database has it.
        QCOMPARE(findNamed(run.tree, u"Snapper_Toggle"_qs).value(u"checked"_qs), QJsonValue(true));
        QCOMPARE(findNamed(run.tree, u"Meetly_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
    }

    void revealedRequestsReachTheHost()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        const Run domvik = zemvar(machine, dir.filePath(u"d.json"_qs), {u"--reveal"_qs, u"Privacy_DomvikAccessories"_qs});
        QCOMPARE(domvik.exitCode, 0);
        QVERIFY2(domvik.output.contains(u"switch-to-extension: com.orvane.Home.PrivacySettingsExtension"_qs),
                 qPrintable(domvik.output));

        const Run advanced = zemvar(machine, dir.filePath(u"a.json"_qs), {u"--reveal"_qs, u"Advanced"_qs});
        QCOMPARE(advanced.exitCode, 0);
        QVERIFY(findNamed(advanced.tree, u"AdvancedSheetDone"_qs).value(u"visible"_qs).toBool());
        QVERIFY(findNamed(advanced.tree, u"SecuritySection"_qs).value(u"visible"_qs).toBool());
    }

    void revealOpensTheBlockedContacts()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_Blocklist"_qs});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(findNamed(run.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Blocked Contacts"_qs);
        QCOMPARE(findNamed(run.tree, u"blocklist-contact-Dario Novak"_qs).value(u"text"_qs).toString(), u"Dario Novak"_qs);
        QVERIFY(findNamed(run.tree, u"blocklist-contact-Ava Kim"_qs).isEmpty());
        QCOMPARE(findNamed(run.tree, u"blocklist-unknown-contacts"_qs).value(u"text"_qs).toString(), u"4 Unknown"_qs);
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "tst_Host.moc"
