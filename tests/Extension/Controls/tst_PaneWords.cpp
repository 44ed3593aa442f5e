// The words on screen, as the sources carry them, write an apostrophe the typographic way (’), as
// the rest of the texts do, never a straight one: every text of the pane's catalogue (its //%
// source texts), every text of the platform's own pages and windows, and the platform's sentences
// to a person (a prompt's message, a reason: a capital to a full stop). A text that has one fails
// here with its file and line.

#include <QDir>
#include <QDirIterator>
#include <QFile>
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
        const QDir root(QDir::cleanPath(QStringLiteral(FIXTURES_DIR "/../..")));
        const QRegularExpression found(text);
        QVERIFY(found.isValid());
        QStringList straight;
        int texts = 0;
        QDirIterator it(root.filePath(folder), files, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                for (auto match = found.globalMatch(lines[i]); match.hasNext();) {
                    const QString words = match.next().captured(1);
                    ++texts;
                    if (words.contains(u'\''))
                        straight << u"%1:%2: %3"_qs.arg(root.relativeFilePath(path)).arg(i + 1).arg(words);
                }
            }
        }
        QVERIFY2(texts > 20, "the sources are not where the tests were built from");
        QVERIFY2(straight.isEmpty(), qPrintable(straight.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestPaneWords)
#include "tst_PaneWords.moc"
