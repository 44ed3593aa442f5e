#pragma once

#include <QUrl>

class QQmlEngine;
class QQuickItem;

namespace Sentiva {
// Prepares an engine to show the pane's views: import path, image providers, catalogue.
void preparePaneEngine(QQmlEngine* engine);
// Starts reading the system's font list on a worker, once a process. The first text laid out
// waits for that read (it parses the font configuration, some milliseconds); started with the
// pane, it runs while the main view's QML is loaded instead.
void readFontsAhead();
// The URL of one of the pane's QML files, by its path inside the module ("Extension/MainView.qml").
QUrl viewUrl(const QString& file);
} // namespace Sentiva
