#pragma once

#include <QQuickImageProvider>

// "image://appicon/<path>": the icon of an application path, as every app list shows it.
class AppIconProvider final : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
