#pragma once

#include <QUrl>

class QQmlEngine;
class QQuickItem;

namespace Sentiva {
// Prepares an engine to show the pane's views: import path, image providers, catalogue.
void preparePaneEngine(QQmlEngine* engine);
// The URL of one of the pane's QML files, by its path inside the module ("Extension/MainView.qml").
QUrl viewUrl(const QString& file);
} // namespace Sentiva
