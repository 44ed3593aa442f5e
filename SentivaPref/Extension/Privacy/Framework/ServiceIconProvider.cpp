#include "ServiceIconProvider.h"

#include "Support/Localization.h"
#include "Platform/IconService.h"
#include "Platform/ImageDecoding.h"
#include "Platform/Platform.h"

#include <QFileInfo>
#include <QUrl>

QImage ServiceIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const int edge = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 32;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString kind = id.left(slash);
    const QString value = QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    QImage image;
    if (kind == QLatin1String("named")) {
        // Only a plain file name of the bundle's resources. A name the bundle has no file for is
        // not handed to the image reader, which would load every image format plugin to look for
        // the file under other suffixes.
        if (!value.isEmpty() && !value.contains(QLatin1Char('/')) && !value.startsWith(QLatin1Char('.'))) {
            const QString path = bundleResourcePath(value + QStringLiteral(".png"));
            if (QFileInfo::exists(path))
                image = Platform::ImageDecoding::fromFile(path);
        }
        if (!image.isNull())
            image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else if (!value.isEmpty())
            image = Platform::icons().iconForContentType(QStringLiteral("com.orvane.graphic-icon.") + value.toLower(), edge);
    } else if (kind == QLatin1String("bundle")) {
        image = Platform::icons().iconForBundleIdentifier(value, edge);
    } else if (kind == QLatin1String("type") || kind == QLatin1String("icontype")) {
        image = Platform::icons().iconForContentType(value, edge);
    }
    if (image.isNull())
        image = Platform::icons().iconForContentType(QStringLiteral("com.orvane.application-bundle"), edge);
    if (size)
        *size = image.size();
    return image;
}
