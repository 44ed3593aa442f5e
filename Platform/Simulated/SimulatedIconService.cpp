#include "SimulatedIconService.h"

#include "Bundles.h"

#include <QFileInfo>
#include <QPainter>

namespace Simulated {

namespace {

QImage drawGeneric(const QString& contentType, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    if (contentType == QLatin1String("public.folder")) {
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
        const QImage own(Bundles::iconPath(path));
        if (!own.isNull())
            return own.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (m_workspace->isApplication(path) == true)
            return drawGeneric(QStringLiteral("com.orvane.application-bundle"), size);
        return drawGeneric(QStringLiteral("public.folder"), size);
    }
    return drawGeneric(QStringLiteral("public.data"), size);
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
