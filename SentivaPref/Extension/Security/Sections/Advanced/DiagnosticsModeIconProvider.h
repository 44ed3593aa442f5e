/*
 * Lets QML load the icon by URL; the Image type given to the base makes the engine call
 * requestImage.
 */
#pragma once

#include <QQuickImageProvider>

// "image://diagnosticsmode/icon": the diagnostics-session service's diagnostics-mode icon.
class DiagnosticsModeIconProvider final : public QQuickImageProvider {
public:
    DiagnosticsModeIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
