// Property lists from files that may be damaged or hostile.

#include "BinaryPropertyList.h"

#include "Platform/PropertyList.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

using Platform::PropertyList::fromData;
using Platform::PropertyList::kMaxNesting;
using namespace BinaryPropertyList;

namespace {

QByteArray nestedXml(int levels, const char* open = "<array>", const char* close = "</array>")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    xml.reserve(xml.size() + levels * 16);
    for (int i = 0; i < levels; ++i)
        xml += open;
    for (int i = 0; i < levels; ++i)
        xml += close;
    return xml + "</plist>";
}

} // namespace

class TestPropertyList : public QObject {
    Q_OBJECT

private slots:
    void hostileInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");  // empty: it reads
        QTest::newRow("xml at the limit") << nestedXml(kMaxNesting) << QString();
        QTest::newRow("xml past the limit") << nestedXml(kMaxNesting + 1) << u"nested deeper than 512 levels"_qs;
        QTest::newRow("xml 100,000 levels") << nestedXml(100000) << u"nested deeper than 512 levels"_qs;
        // Refused before a tree is made: freeing one with a wide array at the bottom costs more.
        QByteArray wide = nestedXml(kMaxNesting + 1);
        wide.insert(wide.indexOf("</array>"), QByteArray("<true/>").repeated(100000));
        QTest::newRow("xml past the limit, wide at the bottom") << wide << u"nested deeper than 512 levels"_qs;
        // Tags in comments and character data open nothing.
        QByteArray commented = nestedXml(kMaxNesting);
        commented.insert(commented.indexOf("<array>") + 7, "<!-- <array><array> --><string><![CDATA[<array>]]></string>");
        QTest::newRow("xml at the limit, tags in a comment and a string") << commented << QString();
        QTest::newRow("xml dictionaries 100,000 levels")
            << nestedXml(100000, "<dict><key>k</key>", "</dict>") << u"nested deeper than 512 levels"_qs;
        QTest::newRow("binary at the limit") << nestedBinary(kMaxNesting) << QString();
        QTest::newRow("binary past the limit") << nestedBinary(kMaxNesting + 1) << u"nested deeper than 512 levels"_qs;
        QTest::newRow("binary 60,000 levels") << nestedBinary(60000) << u"nested deeper than 512 levels"_qs;
        QTest::newRow("binary cycle") << binaryList({array({1}), array({0})}) << u"contains itself"_qs;
        // 2^40 values unfold from 40 small objects: refused before anything is unfolded.
        QTest::newRow("binary shared objects") << nestedBinary(40, 2) << u"unfold into more than"_qs;
        // 2^18 values from 18 arrays of 200 bytes: far more than the file's size allows.
        QTest::newRow("binary 18 shared levels") << nestedBinary(18, 2) << u"unfold into more than"_qs;
        // Sharing within what the file's size allows reads.
        QTest::newRow("binary 10 shared levels") << nestedBinary(10, 2) << QString();
        // A long string shared by many references is as costly as many copies of it.
        QTest::newRow("binary shared long string")
            << binaryList({array(QList<quint16>(2000, 1)), QByteArray("\x5f\x11\x03\xe8") + QByteArray(1000, 'x')})
            << u"unfold into more than"_qs;
        QTest::newRow("binary reference out of range") << binaryList({array({7})}) << u"damaged"_qs;
        QTest::newRow("binary string with NUL") << binaryList({QByteArray("\x53" "a\0b", 4)}) << u"damaged"_qs;
        QTest::newRow("xml string with NUL")
            << QByteArray("<plist><dict><key>a\0b</key><string>x</string></dict></plist>", 61) << u"not a property list"_qs;
        QTest::newRow("truncated") << nestedXml(3).left(40) << u"not a property list"_qs;
        QTest::newRow("empty") << QByteArray() << u"not a property list"_qs;
    }

    void hostileInputIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Pool threads have the smaller stacks: a recursive parse or free would overflow there first.
        const auto [value, error] = QtConcurrent::run([bytes] {
                                        QString error;
                                        const QVariant value = fromData(bytes, &error);
                                        return std::pair{value, error};
                                    }).result();
        QCOMPARE(value.isValid(), reason.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void readingAFile()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!Platform::PropertyList::readFile(dir.path(), &error).isValid());
        QCOMPARE(error, u"a folder, not a file"_qs);
        const QString file = dir.filePath(u"a.plist"_qs);
        QVERIFY(Platform::PropertyList::writeFile(file, QVariantMap{{u"k"_qs, 1}}));
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(Platform::PropertyList::readFile(file), QVariant(QVariantMap{{u"k"_qs, qint64(1)}}));
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_PropertyList.moc"
