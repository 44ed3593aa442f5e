#include "WindowComposite.h"

#include <QApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QWidget>

namespace {

// Where a window of that geometry is drawn on the pane's picture.
QPoint placeOver(const QRect& window, const QRect& pane)
{
    const QPoint at = window.topLeft() - pane.topLeft();
    if (QRect(at, window.size()).intersects(QRect(QPoint(0, 0), pane.size())))
        return at;
    return QPoint((pane.width() - window.width()) / 2, (pane.height() - window.height()) / 2);
}

} // namespace

QImage composeWindows(QQuickWindow* pane)
{
    QImage picture = pane->grabWindow();
    if (picture.isNull())
        return picture;
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    const QRect paneRect = pane->geometry();
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (!widget->isVisible())
            continue;
        painter.drawPixmap(placeOver(widget->geometry(), paneRect), widget->grab());
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || quick == pane || !quick->isVisible())
            continue;
        painter.drawImage(placeOver(quick->geometry(), paneRect), quick->grabWindow());
    }
    return picture;
}
