/*
 * Follows the item from window to window until one swaps a frame, then drops both connections and
 * stays drawn. Setting another item before that moves the watch to it.
 */
#include "FirstFrame.h"

#include <QQuickItem>
#include <QQuickWindow>

QQuickItem* FirstFrame::item() const
{
    return m_item;
}

void FirstFrame::setItem(QQuickItem* item)
{
    if (m_item == item)
        return;
    disconnect(m_windowChanged);
    m_item = item;
    if (item && !m_drawn) {
        m_windowChanged = connect(item, &QQuickItem::windowChanged, this, &FirstFrame::watch);
        watch(item->window());
    }
    emit itemChanged();
}

void FirstFrame::watch(QQuickWindow* window)
{
    disconnect(m_frameSwapped);
    if (!window)
        return;
    // Handled here once the frame is out, whichever thread drew it.
    m_frameSwapped = connect(window, &QQuickWindow::frameSwapped, this, &FirstFrame::frameDrawn, Qt::QueuedConnection);
    // An idle window may swap no frame by itself, so one is requested.
    window->update();
}

void FirstFrame::frameDrawn()
{
    // A queued call may still arrive after the disconnect.
    if (m_drawn)
        return;
    m_drawn = true;
    disconnect(m_windowChanged);
    disconnect(m_frameSwapped);
    emit drawnChanged();
}
