#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// The keyboard's focus of a window comes back as it was drawn once a window that stood over it
// (a password prompt, an alert of another toolkit) has gone: the control that had the focus has
// it again with its ring, when it showed one. The window tells the control that its focus came
// back because the window did, which alone would draw no ring; the reason the focus first came
// (Tab, an arrow, a click) is given back to it instead.
// Declared wherever a window holds controls (`WindowFocus { window: someItem.Window.window }`);
// every window is watched once, however many declare it.
class WindowFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit WindowFocus(QObject* parent = nullptr) : QObject(parent) {}

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

    // Watches the window from now on (once).
    static void watch(QQuickWindow* window);

signals:
    void windowChanged();

private:
    QPointer<QQuickWindow> m_window;
};
