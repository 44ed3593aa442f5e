/*
 * Wraps a path or bytes in a device for one shared decoder; any failure yields a null image.
 */
#include "ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace Platform::ImageDecoding {

namespace {

QImage read(QIODevice* device)
{
    if (!device->open(QIODevice::ReadOnly))
        return {};
    QImageReader png(device, "png");
    png.setAutoDetectImageFormat(false);
    QImage image = png.read();
    // The failed PNG attempt may have moved the read position, so the second reader needs a rewind
    // first.
    if (image.isNull() && device->seek(0))
        image = QImageReader(device).read();
    return image;
}

} // namespace

QImage fromFile(const QString& path)
{
    QFile file(path);
    return read(&file);
}

QImage fromData(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return read(&buffer);
}

} // namespace Platform::ImageDecoding
