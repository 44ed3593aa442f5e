/*
 * Carries a file path inside an image URL and, when Qt Quick asks for that image, decodes the path
 * and has FSUtil draw its icon.
 */
#include "AppIconProvider.h"

#include "FSUtil.h"

#include <QUrl>

QUrl AppIconProvider::url(const QString& path)
{
    return QUrl(QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(path)));
}

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The longer side wins: a 32 by 48 request asks for 48.
    const int edge = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : FSUtil::kIconSize;
    const QString path = QUrl::fromPercentEncoding(id.toUtf8());
    QImage image = FSUtil::icon(path, edge);
    if (size)
        *size = image.size();
    return image;
}
