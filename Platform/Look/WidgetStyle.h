#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Where the look goes for the application's Widgets windows (the platform's prompts, the
// disk-encryption sheets and alerts): Theme hands itself over as it is made, and this hands it on
// to whoever the application named, which draws its Widgets windows with it (the pane names the
// platform's sheet look). Without one, the Widgets windows keep the toolkit's own look. GUI thread
// only.
class WidgetStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Takes the theme while it is handed over (it is not kept).
    using Receiver = std::function<void(const QObject* theme)>;
    // Set once, before the application's views are made.
    static void setReceiver(Receiver receiver);

    explicit WidgetStyle(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void useTheme(QObject* theme) const;
};
