#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// The keyboard's focus of a window comes back as it was drawn once it was away: once a window
// that stood over it (a password prompt, an alert of another toolkit) has gone, and once a
// control that was disabled while it had the focus (a button that waits on its own action) is
// enabled again. The control that had the focus has it again with its ring, when it showed one.
// The toolkit tells the control that its focus came back because the window or its enabling
// did, which alone would draw no ring; the reason the focus first came (Tab, an arrow, a click)
// is given back to it instead.
// While the focus is away, the control it belongs to is still known (`focusedControl`), so that
// a sheet opened meanwhile gives the focus back to it; and the focus given to a control then
// (`focus`) comes drawn as it was given once the window has the keyboard again.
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

    // The control the window's keyboard focus belongs to: the one that has it, or the one that
    // has it again once the window has the keyboard again or the control is enabled again.
    static QQuickItem* focusedControl(QQuickWindow* window);
    // The reason the control's focus came (Qt::FocusReason), as it is drawn: while its focus is
    // away, the reason it had before.
    static Qt::FocusReason reasonOf(QQuickItem* control);
    // Whether that reason draws the focus ring: the focus came by the keyboard.
    static bool byKeys(Qt::FocusReason reason);
    // Gives the control the focus, drawn as a focus that came for that reason, whether it had it
    // already or not, and whether the window has the keyboard now or only later.
    static void focus(QQuickItem* control, Qt::FocusReason reason);

    // The same for QML, in this object's window.
    Q_INVOKABLE QQuickItem* focusedControl() const { return focusedControl(m_window); }
    Q_INVOKABLE bool showsFocus(QQuickItem* control) const { return control && byKeys(reasonOf(control)); }
    Q_INVOKABLE void focus(QQuickItem* control, int reason) const { focus(control, Qt::FocusReason(reason)); }

signals:
    void windowChanged();

private:
    QPointer<QQuickWindow> m_window;
};
