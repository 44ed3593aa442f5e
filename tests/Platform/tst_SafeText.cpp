// Text from outside on its way into identifiers, one-line outputs and logs.

#include "MachineLayout.h"

#include "Platform/SafeText.h"

#include <QTest>

using namespace Platform::SafeText;

// Checks, against tables of fixed inputs, which bytes count as UTF-8, which text is accepted as an
// identifier, and how text is escaped, kept to one line or quoted. Qt Test runs each function with
// a `_data` partner once per row, and QFETCH picks the values by column name, so names and types
// must agree in both. The last two tests hold their examples inline. No state is shared between
// tests.
class TestSafeText : public QObject {
    Q_OBJECT

private slots:
    void wellFormedUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("ascii") << QByteArray("com.orvane.Notiva") << true;
        QTest::newRow("two to four bytes") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << true;
        // These bytes encode U+10FFFF, the highest code point; the "past U+10FFFF" row is the very
        // next value, U+110000, so the two pin the bound from both sides.
        QTest::newRow("last scalar") << QByteArray("\xf4\x8f\xbf\xbf") << true;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << false;
        // C0 AF would decode to 0x2F, a slash, which fits in one byte; accepting it would give one
        // character two spellings. The next row spells the same slash in three bytes.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("cut short") << QByteArray("\xe2\x82") << false;
        // Long ASCII runs are checked a word at a time: what follows them still counts.
        QTest::newRow("bad byte after a long run") << QByteArray("abcdefghijklmnopq\xff") << false;
        // The bad byte is at offset 11, in the middle of the second group of eight. The literal is
        // split after \x80 because a hex escape would take the following "ef" as more digits.
        QTest::newRow("bad byte inside a word") << QByteArray("abcdefgh" "abc\x80" "efgh" "ijklmnop") << false;
        // The two-byte character ends at offset 10, so the next ASCII run does not start on a
        // multiple of eight.
        QTest::newRow("scalars between runs") << QByteArray("abcdefgh\xc3\xa9" "ijklmnopqrstuvwx\xe2\x82\xac") << true;
        QTest::newRow("cut short after a run") << QByteArray("abcdefghijklmnop\xf0\x9f\x98") << false;
    }

    void wellFormedUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wellFormed);
        QCOMPARE(isWellFormedUtf8(bytes), wellFormed);
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");  // a part of the reason, or empty when accepted
        QTest::newRow("bundle identifier") << u"com.orvane.Notiva"_qs << QString();
        QTest::newRow("path with spaces") << MachineLayout::app(u"Voxa Recorder"_qs) << QString();
        QTest::newRow("non-ascii") << u"com.exempel.Räknare"_qs << QString();
        QTest::newRow("empty") << QString() << u"cannot be empty"_qs;
        QTest::newRow("tab") << u"com.a\tmanaged"_qs << u"control character"_qs;
        QTest::newRow("final newline") << u"bob\n"_qs << u"control character"_qs;
        // The _qs literal carries its length, so the NUL and the "b" after it are part of the
        // text.
        QTest::newRow("NUL") << QString(u"com.a\0b"_qs) << u"control character"_qs;
        QTest::newRow("DEL") << u"com.a\x7f"_qs << u"control character"_qs;
        QTest::newRow("C1 control") << u"com.a\u0085"_qs << u"control character"_qs;
        QTest::newRow("line separator") << u"com.a\u2028b"_qs << u"control character"_qs;
        // A high surrogate with no low one after it has no UTF-8 form.
        QTest::newRow("lone surrogate") << (u"com.a"_qs + QChar(0xD800)) << u"not well-formed"_qs;
        QTest::newRow("10 MB") << QString(10 * 1024 * 1024, u'a') << u"longer than 4096 bytes"_qs;
    }

    void identifiers()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QString error;
        QCOMPARE(isValidIdentifier(text, u"bundle identifier", &error), problem.isEmpty());
        // An accepted row has an empty `problem`, which every string contains, so this checks the
        // reason of refused rows only.
        QVERIFY2(error.contains(problem), qPrintable(error));
        QVERIFY(!error.contains(u'\n') && !error.contains(u'\t') && error.size() < 200);  // a short, one-line reason
    }

    void escapingKeepsOneLineAndReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << MachineLayout::app(u"Tunebox"_qs) << MachineLayout::app(u"Tunebox"_qs);
        QTest::newRow("tab and newline") << u"com.a\tbundle\tfull\tmanaged\n"_qs << u"com.a\\tbundle\\tfull\\tmanaged\\n"_qs;
        QTest::newRow("carriage return") << u"a\rb"_qs << u"a\\rb"_qs;
        QTest::newRow("escaped first and last") << u"\tab\\"_qs << u"\\tab\\\\"_qs;
        // If the backslash were left single, this text and a real newline between "a" and "b"
        // would give the same line.
        QTest::newRow("backslash") << u"a\\nb"_qs << u"a\\\\nb"_qs;  // not confused with an escaped newline
        QTest::newRow("other controls") << QString(u"a\0\x1b\u2029"_qs) << u"a\\u{0}\\u{1b}\\u{2029}"_qs;
        QTest::newRow("emoji stays") << u"a😀"_qs << u"a😀"_qs;
        // The emoji above is a surrogate pair and stays; half a pair is written as its number.
        QTest::newRow("lone surrogate") << (u"a"_qs + QChar(0xDC00)) << u"a\\u{dc00}"_qs;
    }

    void escapingKeepsOneLineAndReadsBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(escaped(text), line);
    }

    void messagesStayOnOneLine()
    {
        QCOMPARE(oneLine(u"cannot read /m/users.plist: a folder"_qs), u"cannot read /m/users.plist: a folder"_qs);
        // The input holds a backslash and an "n", not a newline. Unlike escaped(), oneLine()
        // leaves the backslash single, so text escaped earlier is not escaped twice.
        QCOMPARE(oneLine(u"the name 'a\\nb' is bad"_qs), u"the name 'a\\nb' is bad"_qs);  // already escaped: as it is
        QCOMPARE(oneLine(u"cannot read /m\n/x"_qs), u"cannot read /m\\n/x"_qs);
    }

    void quotedIsShort()
    {
        const QString long_(1000, u'x');
        // Of 1000 characters 80 are kept, then an ellipsis marks the cut inside the closing quote:
        // 83 characters in all.
        QCOMPARE(quoted(long_), u"'"_qs + QString(80, u'x') + QChar(0x2026) + u"'"_qs);
        QCOMPARE(quoted(u"a\nb"_qs), u"'a\\nb'"_qs);
    }
};

QTEST_GUILESS_MAIN(TestSafeText)
#include "tst_SafeText.moc"
