#include "WindowComposite.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QQuickWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Where a window keeps the moment it last came on screen (a count, latest highest).
const char* const kShownAt = "zemvarShownAt";

// Marks each top-level window as it shows: a QWindow of its own, or a Widgets window through its
// widget.
class StackingFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        QWindow* window = qobject_cast<QWindow*>(object);
        if (!window) {
            const auto* widget = qobject_cast<QWidget*>(object);
            window = widget && widget->isWindow() ? widget->windowHandle() : nullptr;
        }
        if (window && !window->parent())
            window->setProperty(kShownAt, ++m_shown);
        return false;
    }

private:
    quint64 m_shown = 0;
};

quint64 shownAt(const QWindow* window)
{
    return window->property(kShownAt).toULongLong();
}

// The visible top-level windows bottom to top: a window stands over the one it is a sheet of
// (its transient parent), and windows over the same one (or over none) in the order they showed.
QWindowList stacked()
{
    QWindowList shown;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            shown.append(window);
    std::stable_sort(shown.begin(), shown.end(), [](const QWindow* a, const QWindow* b) { return shownAt(a) < shownAt(b); });
    QHash<const QWindow*, QWindowList> over;
    QWindowList bottom;
    for (QWindow* window : std::as_const(shown)) {
        const QWindow* under = window->transientParent();
        if (under && shown.contains(under))
            over[under].append(window);
        else
            bottom.append(window);
    }
    QWindowList order;
    const auto stack = [&](QWindow* window, const auto& self) -> void {
        order.append(window);
        for (QWindow* sheet : over.value(window))
            self(sheet, self);
    };
    for (QWindow* window : std::as_const(bottom))
        stack(window, stack);
    return order;
}

// Where a window of that geometry is drawn on the pane's picture.
QPoint placeOver(const QRect& window, const QRect& pane)
{
    const QPoint at = window.topLeft() - pane.topLeft();
    if (QRect(at, window.size()).intersects(QRect(QPoint(0, 0), pane.size())))
        return at;
    return QPoint((pane.width() - window.width()) / 2, (pane.height() - window.height()) / 2);
}

// What the window shows: a Qt Quick window's frame, a Widgets window's widget, else what the
// screen has of it.
QImage picture(QWindow* window, const QHash<const QWindow*, QWidget*>& widgets)
{
    if (auto* quick = qobject_cast<QQuickWindow*>(window))
        return quick->grabWindow();
    if (QWidget* widget = widgets.value(window))
        return widget->grab().toImage();
    QScreen* screen = window->screen();
    return screen ? screen->grabWindow(window->winId()).toImage() : QImage();
}

} // namespace

void followWindowStacking()
{
    qApp->installEventFilter(new StackingFollower(qApp));
}

QImage composeWindows(QQuickWindow* pane)
{
    QImage composed = pane->grabWindow();
    if (composed.isNull())
        return composed;
    composed = composed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&composed);
    const QRect paneRect = pane->geometry();
    QHash<const QWindow*, QWidget*> widgets;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle())
            widgets.insert(widget->windowHandle(), widget);
    for (QWindow* window : stacked()) {
        if (window == pane)
            continue;
        const QImage shown = picture(window, widgets);
        if (!shown.isNull())
            painter.drawImage(placeOver(window->geometry(), paneRect), shown);
    }
    return composed;
}
