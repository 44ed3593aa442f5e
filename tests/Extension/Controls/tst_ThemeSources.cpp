// The pane's views, as the pane carries them, name no colour or size of their own and draw no
// card by hand: colours, margins, spacings, radii, font and element sizes and the card's face
// come from Theme and the shared components beside it. A view that writes "#rrggbb", asks Qt for
// a colour, rounds a rectangle of its own, writes a margin in pixels or puts up a field or a radio
// button in the style's own look fails here with its file and line. The Widgets sheets, the
// pane's and the platform's, take the colour of a problem's text from one header instead of a
// style sheet of their own, and what the pane paints itself takes its colours from there too.

#include "SentivaModel.h"
#include "SourceFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Whether a line of QML sets a size (a margin, a spacing, a padding, a radius, a font's or an
// element's size, an offset, a line's width) from a number of its own. 0 and 1 (a hairline) may
// stand, and so may a factor or a divisor of another value ("2 * Theme.rowIconSize", "height / 2").
bool setsASizeOfItsOwn(const QString& code)
{
    static const QRegularExpression property(
        u"^\\s*(?:[A-Za-z]+\\.)*(?:[A-Za-z]*[mM]argins?|[sS]pacing|[A-Za-z]*[pP]adding|radius|pixelSize|pointSize"
        "|letterSpacing|(?:implicit|preferred|minimum|maximum)?(?:Width|Height)|width|height|sourceSize|[A-Za-z]*Inset|x|y"
        "|lineWidth)"
        "\\s*:(.*)$"_qs);
    static const QRegularExpression number(u"(?<![\\w.])(\\d+(?:\\.\\d+)?)(?![\\w.])"_qs);
    const QRegularExpressionMatch setting = property.match(code);
    if (!setting.hasMatch())
        return false;
    const QString value = setting.captured(1);
    for (auto it = number.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const double number = found.captured(1).toDouble();
        if (number == 0 || number == 1)
            continue;
        const QString before = value.left(found.capturedStart(1)).trimmed();
        const QString after = value.mid(found.capturedEnd(1)).trimmed();
        const bool factor = before.endsWith(u'*') || before.endsWith(u'/') || after.startsWith(u'*') || after.startsWith(u'/');
        if (!factor)
            return true;
    }
    return false;
}

} // namespace

class TestThemeSources : public QObject {
    Q_OBJECT

private slots:
    void viewsTakeTheirLookFromTheme_data()
    {
        QTest::addColumn<QString>("pattern");
        // The shared components draw the card and may round it; they name no colour either.
        QTest::addColumn<bool>("sharedComponentsToo");
        QTest::newRow("colour written out") << u"\"#[0-9a-fA-F]{3,8}\"|color="_qs << true;
        QTest::newRow("colour asked of Qt") << u"\\bQt\\.(rgba|rgb|hsla|hsva|hsl|hsv|darker|lighter|tint|color)\\s*\\("_qs << true;
        QTest::newRow("colour named") << u"color\\s*:\\s*\"(?!transparent\")[A-Za-z]+\""_qs << true;
        QTest::newRow("card drawn by hand") << u"radius\\s*:\\s*Theme\\.cardRadius"_qs << false;
        QTest::newRow("radius of its own") << u"radius\\s*:\\s*[0-9]"_qs << true;
        // A field or a radio button in a view is the look's (FormTextField, FormRadioButton).
        QTest::newRow("control in the style's own look") << u"(^\\s+|:\\s*)(TextField|RadioButton)\\s*\\{"_qs << false;
        // Checked line by line by setsASizeOfItsOwn().
        QTest::newRow("size written out") << QString() << true;
    }
    void viewsTakeTheirLookFromTheme()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, sharedComponentsToo);
        // The views are those the pane's library carries.
        Q_UNUSED(&Sentiva::Model::staticMetaObject);
        const QRegularExpression forbidden(pattern);
        QVERIFY(forbidden.isValid());
        QStringList found;
        int views = 0;
        // The pane's module and the look's module beneath it.
        QStringList paths;
        for (const QString& module : {u":/qt/qml/Sentiva"_qs, u":/qt/qml/Dovra/Look"_qs}) {
            QDirIterator it(module, {u"*.qml"_qs}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
        }
        QVERIFY2(paths.contains(u":/qt/qml/Dovra/Look/Theme.qml"_qs), "the look is not among the resources");
        for (const QString& path : std::as_const(paths)) {
            if (path == u":/qt/qml/Dovra/Look/Theme.qml"_qs)
                continue;  // the look itself
            const bool shared = path.startsWith(u":/qt/qml/Dovra/Look/"_qs) || path.contains(u"/Controls/"_qs);
            if (!sharedComponentsToo && shared)
                continue;
            ++views;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString code = lines[i].section(u"//"_qs, 0, 0);
                if (pattern.isEmpty() ? setsASizeOfItsOwn(code) : forbidden.match(code).hasMatch())
                    found << u"%1:%2: %3"_qs.arg(path).arg(i + 1).arg(lines[i].trimmed());
            }
        }
        QVERIFY2(views > 20, "the pane's views are not among the resources");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The sizes check itself: what it lets stand and what it finds.
    void sizeCheckReadsTheValue_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("found");
        QTest::newRow("margin in pixels") << u"    anchors.leftMargin: 12"_qs << true;
        QTest::newRow("font size") << u"font.pixelSize: 18"_qs << true;
        QTest::newRow("literal in an expression") << u"implicitHeight: Math.max(30, layout.implicitHeight + 10)"_qs << true;
        QTest::newRow("in a ternary") << u"topPadding: title !== \"\" ? 4 : Theme.dialogPadding"_qs << true;
        QTest::newRow("icon size") << u"sourceSize: Qt.size(22, 22)"_qs << true;
        QTest::newRow("offset") << u"x: Theme.rowHorizontalPadding - 6"_qs << true;
        QTest::newRow("a line a little wider") << u"border.width: 1.2"_qs << true;
        QTest::newRow("from Theme") << u"spacing: Theme.rowSpacing"_qs << false;
        QTest::newRow("hairline") << u"height: 1"_qs << false;
        QTest::newRow("none") << u"spacing: 0"_qs << false;
        QTest::newRow("factor") << u"sourceSize: Qt.size(2 * Theme.rowIconSize, 2 * Theme.rowIconSize)"_qs << false;
        QTest::newRow("half") << u"radius: height / 2"_qs << false;
        QTest::newRow("not a size") << u"ToolTip.delay: 500"_qs << false;
        QTest::newRow("one more than a size") << u"font.pixelSize: Theme.captionFontSize + 1"_qs << false;
    }
    void sizeCheckReadsTheValue()
    {
        QFETCH(QString, line);
        QFETCH(bool, found);
        QCOMPARE(setsASizeOfItsOwn(line), found);
    }

    // A Widgets form or sheet in the sources colours its text from the palette, not a style sheet;
    // what the pane and the host paint themselves takes its colours from the sheets' look
    // (Platform/SheetLook.h), never a colour written out. (The simulated platform draws the
    // machine's own icons.)
    void widgetSheetsNameNoColourOfTheirOwn_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("style sheet") << u"(color|background)\\s*:\\s*(#|rgb)"_qs
                                     << QStringList{u"Host"_qs, u"Platform"_qs, u"SentivaPref"_qs};
        QTest::newRow("painted") << u"QColor\\(\\s*(0x|\\d|\"#)|\\bqRgba?\\(|\\bQt::(white|black|gray|darkGray|lightGray)\\b"_qs
                                 << QStringList{u"Host"_qs, u"SentivaPref"_qs};
    }
    void widgetSheetsNameNoColourOfTheirOwn()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, folders);
        const QRegularExpression styled(pattern);
        QVERIFY(styled.isValid());
        QList<SourceFile> sources;
        for (const QString& folder : std::as_const(folders))
            sources += sourceFiles(folder, {u"*.ui"_qs, u"*.cpp"_qs, u"*.h"_qs});
        QStringList found;
        for (const SourceMatch& styling : sourceMatches(sources, styled))
            found << styling.where + u": "_qs + styling.line.trimmed();
        found.removeDuplicates();  // a line that styles twice
        QVERIFY2(sources.size() > 100, "the sources are not where the tests were built from");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_MAIN(TestThemeSources)
#include "tst_ThemeSources.moc"
