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

} // namespace

class TestHost : public QObject {
    Q_OBJECT

private slots:
    void screenshotAndTreeWithoutDisplay()
    {
        QTemporaryDir dir;
        QProcess zemvar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_qs);
        env.remove(u"QT_QPA_PLATFORM"_qs);
        zemvar.setProcessEnvironment(env);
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
};

QTEST_GUILESS_MAIN(TestHost)
#include "tst_Host.moc"
