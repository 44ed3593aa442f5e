#pragma once

#include <QQuickImageProvider>
#include <QUrl>

// "image://appicon/<path>": the icon of an application path, as every app list shows it (no
// path: the generic application icon).
class AppIconProvider final : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    // The image URL of the path's icon.
    static QUrl url(const QString& path);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
