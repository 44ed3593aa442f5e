// Icons read from files and from bytes: PNG without waking the image format plugins, any other
// format still recognised from its content.

#include "Platform/ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray encoded(const char* format)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Whether an image format plugin has been loaded into this process.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

class TestImageDecoding : public QObject {
    Q_OBJECT

private slots:
    // First: the cases after it may load the plugins.
    void readsPngWithoutLoadingImagePlugins()
    {
        // Written out here: the image writer may load the plugins itself.
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("icon.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        QVERIFY(!imagePluginLoaded());

        const QImage fromBytes = Platform::ImageDecoding::fromData(png);
        QCOMPARE(fromBytes.size(), QSize(1, 1));
        QVERIFY(!imagePluginLoaded());
        QCOMPARE(Platform::ImageDecoding::fromFile(file.fileName()).size(), QSize(1, 1));
        QVERIFY(!imagePluginLoaded());
    }

    void otherFormatsAndDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bmp") << encoded("BMP") << QSize(6, 4);
        QTest::newRow("ppm") << encoded("PPM") << QSize(6, 4);
        QTest::newRow("png cut short") << encoded("PNG").left(20) << QSize();
        QTest::newRow("not an image") << QByteArray("plain text, not an image") << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
    }

    void otherFormatsAndDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QImage image = Platform::ImageDecoding::fromData(bytes);
        QCOMPARE(image.isNull() ? QSize() : image.size(), size);
    }

    void missingFileIsNoImage()
    {
        QVERIFY(Platform::ImageDecoding::fromFile(QStringLiteral("/nonexistent/icon.png")).isNull());
    }
};

QTEST_GUILESS_MAIN(TestImageDecoding)
#include "tst_ImageDecoding.moc"
