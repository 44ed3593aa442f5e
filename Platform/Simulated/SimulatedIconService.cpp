#include "SimulatedIconService.h"

#include "Bundles.h"
#include "MachineFile.h"

#include "Platform/ImageDecoding.h"

#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPainter>

namespace Simulated {

namespace {

// The system's symbol icons ("com.orvane.graphic-icon.camera"): a coloured tile with the
// symbol's initial.
QImage drawSymbol(const QString& name, int size)
{
    static const QHash<QString, QColor> colours{
        {QStringLiteral("location"), QColor(0x0a, 0x84, 0xff)},
        {QStringLiteral("accessibility"), QColor(0x0a, 0x7a, 0xff)},
        {QStringLiteral("automation"), QColor(0x8e, 0x8e, 0x93)},
        {QStringLiteral("video-camera"), QColor(0x34, 0xc7, 0x59)},
        {QStringLiteral("microphone"), QColor(0xff, 0x95, 0x00)},
        {QStringLiteral("screen-recording"), QColor(0xff, 0x3b, 0x30)},
        {QStringLiteral("developer-tools"), QColor(0x5e, 0x5c, 0xe6)},
        {QStringLiteral("privacy"), QColor(0x0a, 0x84, 0xff)},
        {QStringLiteral("sensitive-content"), QColor(0x30, 0xb0, 0xc7)},
        {QStringLiteral("intelligence"), QColor(0xaf, 0x52, 0xde)},
        {QStringLiteral("usb-c-port"), QColor(0x63, 0x63, 0x66)},
        {QStringLiteral("ferrolet"), QColor(0xff, 0x9f, 0x0a)},
        {QStringLiteral("content-and-privacy-restrictions"), QColor(0xff, 0x2d, 0x55)},
        {QStringLiteral("remote-desktop"), QColor(0x00, 0x7a, 0xff)},
        {QStringLiteral("sarvine"), QColor(0x32, 0xad, 0xe6)},
        {QStringLiteral("unknown.device"), QColor(0x8e, 0x8e, 0x93)},
    };
    static const QColor palette[] = {QColor(0x0a, 0x84, 0xff), QColor(0x34, 0xc7, 0x59), QColor(0xff, 0x95, 0x00),
                                     QColor(0xaf, 0x52, 0xde), QColor(0xff, 0x3b, 0x30), QColor(0x5e, 0x5c, 0xe6)};
    const QColor colour = colours.value(name, palette[qHash(name) % std::size(palette)]);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 28, 28);
    QFont font;
    font.setPixelSize(72);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 120, 120), Qt::AlignCenter, name.left(1).toUpper());
    return image;
}

QImage drawGeneric(const QString& contentType, int size)
{
    static const QString symbolPrefixes[] = {QStringLiteral("com.orvane.graphic-icon."),
                                             QStringLiteral("com.orvane.application-icon.")};
    for (const QString& prefix : symbolPrefixes)
        if (contentType.startsWith(prefix))
            return drawSymbol(contentType.mid(prefix.size()), size);

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    if (contentType.startsWith(QLatin1String("com.orvane.device."))) {
        // A computer: a screen on a stand, its tint taken from the model's type.
        static const QColor tints[] = {QColor(0x3a, 0x86, 0xd6), QColor(0x6e, 0x6e, 0x73), QColor(0x30, 0xa0, 0x6e)};
        p.setBrush(QColor(0x4a, 0x4a, 0x4f));
        p.drawRoundedRect(QRectF(8, 16, 112, 76), 8, 8);
        p.setBrush(tints[qHash(contentType) % std::size(tints)]);
        p.drawRoundedRect(QRectF(14, 22, 100, 64), 4, 4);
        p.setBrush(QColor(0xb8, 0xb8, 0xbd));
        p.drawRect(QRectF(54, 92, 20, 18));
        p.drawRoundedRect(QRectF(36, 108, 56, 8), 3, 3);
    } else if (contentType == QLatin1String("orvane.folder")) {
        p.setBrush(QColor(0x5a, 0xa9, 0xf0));
        p.drawRoundedRect(QRectF(10, 30, 50, 20), 6, 6);
        p.drawRoundedRect(QRectF(10, 40, 108, 70), 8, 8);
    } else if (contentType == QLatin1String("com.orvane.application-bundle")) {
        p.setBrush(QColor(0x8e, 0x93, 0x9c));
        p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
        p.setBrush(QColor(255, 255, 255, 200));
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(34 + col * 34, 34 + row * 34, 26, 26), 6, 6);
    } else {
        p.setBrush(QColor(0xf2, 0xf2, 0xf2));
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 3));
        p.drawRoundedRect(QRectF(24, 10, 80, 108), 6, 6);
    }
    return image;
}

} // namespace

QImage SimulatedIconService::iconForFile(const QString& path, int size) const
{
    const QFileInfo info(path);
    if (info.isDir()) {
        // Read as a file of the machine: a named pipe or a link out there is no icon.
        QByteArray bytes;
        QString error;
        const bool read = MachineFile::read(Bundles::iconPath(path), Platform::SafeFile::kMaxStateFileBytes, &bytes, &error)
                          == Platform::SafeFile::Found::File;
        const QImage own = read ? Platform::ImageDecoding::fromData(bytes) : QImage();
        if (!own.isNull())
            return own.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (m_workspace->isApplication(path) == true)
            return drawGeneric(QStringLiteral("com.orvane.application-bundle"), size);
        return drawGeneric(QStringLiteral("orvane.folder"), size);
    }
    return drawGeneric(QStringLiteral("orvane.data"), size);
}

QImage SimulatedIconService::iconForContentType(const QString& contentType, int size) const
{
    return drawGeneric(contentType, size);
}

QImage SimulatedIconService::iconForBundleIdentifier(const QString& bundleID, int size) const
{
    const QString path = m_workspace->applicationPath(bundleID);
    if (path.isEmpty())
        return drawGeneric(QStringLiteral("com.orvane.application-bundle"), size);
    return iconForFile(path, size);
}

} // namespace Simulated
