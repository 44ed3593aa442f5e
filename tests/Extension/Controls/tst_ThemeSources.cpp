// The pane's views, as the pane carries them, name no colour of their own and draw no card by
// hand: colours, radii and the card's face come from Theme and the shared components beside it.
// A view that writes "#rrggbb", asks Qt for a colour, or rounds a rectangle of its own fails here
// with its file and line.

#include "SentivaModel.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestThemeSources : public QObject {
    Q_OBJECT

private slots:
    void viewsTakeTheirLookFromTheme_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("colour written out") << u"\"#[0-9a-fA-F]{3,8}\"|color="_qs;
        QTest::newRow("colour asked of Qt") << u"\\bQt\\.(rgba|rgb|hsla|hsva|hsl|hsv|darker|lighter|tint|color)\\s*\\("_qs;
        QTest::newRow("colour named") << u"color\\s*:\\s*\"(?!transparent\")[A-Za-z]+\""_qs;
        QTest::newRow("card drawn by hand") << u"radius\\s*:\\s*Theme\\.cardRadius"_qs;
        QTest::newRow("radius of its own") << u"radius\\s*:\\s*[0-9]"_qs;
    }
    void viewsTakeTheirLookFromTheme()
    {
        QFETCH(QString, pattern);
        // The views are those the pane's library carries.
        Q_UNUSED(&Sentiva::Model::staticMetaObject);
        const QRegularExpression forbidden(pattern);
        QVERIFY(forbidden.isValid());
        QStringList found;
        int views = 0;
        QDirIterator it(u":/qt/qml/Sentiva"_qs, {u"*.qml"_qs}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u"/Controls/"_qs))
                continue;  // the look itself
            ++views;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString code = lines[i].section(u"//"_qs, 0, 0);
                if (forbidden.match(code).hasMatch())
                    found << u"%1:%2: %3"_qs.arg(path).arg(i + 1).arg(lines[i].trimmed());
            }
        }
        QVERIFY2(views > 20, "the pane's views are not among the resources");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_MAIN(TestThemeSources)
#include "tst_ThemeSources.moc"
