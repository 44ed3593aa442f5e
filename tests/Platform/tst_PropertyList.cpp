// Property lists from files that may be damaged or hostile.

#include "Platform/PropertyList.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <QtEndian>

using Platform::PropertyList::fromData;
using Platform::PropertyList::kMaxNesting;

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

// A binary list of the given objects (each its marker and payload; references are two bytes).
QByteArray binaryList(const QList<QByteArray>& objects)
{
    QByteArray data = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint32(data.size()));
        data += object;
    }
    const quint64 table = quint64(data.size());
    for (quint32 offset : offsets) {
        char bytes[4];
        qToBigEndian(offset, bytes);
        data.append(bytes, 4);
    }
    char trailer[32] = {};
    trailer[6] = 4;  // offset size
    trailer[7] = 2;  // reference size
    qToBigEndian(quint64(objects.size()), trailer + 8);
    qToBigEndian(quint64(0), trailer + 16);
    qToBigEndian(table, trailer + 24);
    return data + QByteArray(trailer, 32);
}

QByteArray array(const QList<quint16>& refs)
{
    QByteArray object(1, char(0xA0 | refs.size()));
    for (quint16 ref : refs) {
        char bytes[2];
        qToBigEndian(ref, bytes);
        object.append(bytes, 2);
    }
    return object;
}

// Each array holds the next one; the last is empty.
QByteArray nestedBinary(int levels, int refsEach = 1)
{
    QList<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects.append(array(QList<quint16>(refsEach, quint16(i + 1))));
    objects.append(array({}));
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
        QTest::newRow("xml dictionaries 100,000 levels")
            << nestedXml(100000, "<dict><key>k</key>", "</dict>") << u"nested deeper than 512 levels"_qs;
        QTest::newRow("binary at the limit") << nestedBinary(kMaxNesting) << QString();
        QTest::newRow("binary past the limit") << nestedBinary(kMaxNesting + 1) << u"nested deeper than 512 levels"_qs;
        QTest::newRow("binary 60,000 levels") << nestedBinary(60000) << u"nested deeper than 512 levels"_qs;
        QTest::newRow("binary cycle") << binaryList({array({1}), array({0})}) << u"contains itself"_qs;
        // 2^40 values unfold from 40 small objects: refused before anything is unfolded.
        QTest::newRow("binary shared objects") << nestedBinary(40, 2) << u"more than 1048576 values"_qs;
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
