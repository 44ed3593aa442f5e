#pragma once

#include <QQuickImageProvider>

// "image://serviceicon/<kind>/<value>": a privacy service's row icon. Kinds: "type" and "icontype"
// (a type identifier), "named" (an icon of the pane's bundle), "bundle" (an application bundle
// identifier), "none" (the generic application icon).
class ServiceIconProvider final : public QQuickImageProvider {
public:
    ServiceIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
