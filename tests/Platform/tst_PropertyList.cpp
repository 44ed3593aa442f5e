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

// A dictionary object of keys and values given by reference.
QByteArray dictionary(const QList<quint16>& keys, const QList<quint16>& values)
{
    QByteArray object(1, char(0xD0 | keys.size()));
    for (const QList<quint16>& refs : {keys, values}) {
        for (quint16 ref : refs) {
            char bytes[2];
            qToBigEndian(ref, bytes);
            object.append(bytes, 2);
        }
    }
    return object;
}

// A root array that holds a chain of `levels` arrays, each with two references to the next, and
// a data object of `padding` bytes that makes the file large.
QByteArray sharedChainIn(int levels, quint32 padding)
{
    QList<QByteArray> objects{array({1, quint16(levels + 1)})};
    for (int i = 1; i < levels; ++i)
        objects.append(array({quint16(i + 1), quint16(i + 1)}));
    objects.append(array({}));
    char count[4];
    qToBigEndian(padding, count);
    objects.append(QByteArray("\x4f\x12") + QByteArray(count, 4) + QByteArray(qsizetype(padding), 'p'));
    return binaryList(objects);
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
        // A file made large does not buy room to unfold: 8 million values from 23 arrays.
        QTest::newRow("binary 23 shared levels in 262 KB") << sharedChainIn(23, 262000) << u"unfold into more than"_qs;
        // A little sharing of containers reads.
        QTest::newRow("binary 10 shared levels") << nestedBinary(10, 2) << QString();
        // Records sharing their keys and values, as writers store them, read whatever their number.
        {
            QList<QByteArray> objects;
            QList<quint16> records;
            for (int i = 0; i < 3000; ++i)
                records.append(quint16(i + 1));
            objects.append(array(records));
            for (int i = 0; i < 3000; ++i)
                objects.append(dictionary({3001, 3002, 3003}, {3004, 3004, 3004}));
            objects += {QByteArray("\x5a" "Authorized"), QByteArray("\x5b" "Whitelisted"), QByteArray("\x57" "Enabled"),
                        QByteArray("\x09")};
            QTest::newRow("binary records sharing their keys") << binaryList(objects) << QString();
        }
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
