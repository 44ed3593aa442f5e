// The words on screen, as the sources carry them, write an apostrophe the typographic way (’), as
// the rest of the texts do, never a straight one: every text of the pane's catalogue (its //%
// source texts), every text of the platform's own pages and windows, and the platform's sentences
// to a person (a prompt's message, a reason: a capital to a full stop). A text that has one fails
// here with its file and line.

#include "SourceFiles.h"

#include <QRegularExpression>
#include <QTest>

class TestPaneWords : public QObject {
    Q_OBJECT

private slots:
    void apostrophesAreTypographic_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("text");  // what finds a text on a line; its first group is the text
        QTest::newRow("the pane's catalogue") << u"SentivaPref"_qs << QStringList{u"*.cpp"_qs, u"*.h"_qs, u"*.qml"_qs}
                                              << u"^\\s*//%\\s*\"(.*)\"\\s*$"_qs;
        QTest::newRow("the platform's pages and windows") << u"Platform/Simulated"_qs << QStringList{u"*.qml"_qs}
                                                          << u"^(?!\\s*//)[^\"]*\"([^\"]*)\""_qs;
        QTest::newRow("the platform's sentences") << u"Platform/Simulated"_qs << QStringList{u"*.cpp"_qs}
                                                  << u"(?:QStringLiteral|tr)\\(\"([A-Z][^\"]*\\.)\"\\)"_qs;
    }
    void apostrophesAreTypographic()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        const QRegularExpression found(text);
        QVERIFY(found.isValid());
        const QList<SourceMatch> texts = sourceMatches(sourceFiles(folder, files), found);
        QStringList straight;
        for (const SourceMatch& place : texts) {
            const QString words = place.match.captured(1);
            if (words.contains(u'\''))
                straight << place.where + u": "_qs + words;
        }
        QVERIFY2(texts.size() > 20, "the sources are not where the tests were built from");
        QVERIFY2(straight.isEmpty(), qPrintable(straight.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestPaneWords)
#include "tst_PaneWords.moc"
