/*
 * Climbs the parent chain to the first item or window; an item ends the search even when it is in
 * no window yet.
 */
#include "CurrentWindow.h"

#include <QQuickItem>
#include <QQuickWindow>

QWindow* currentWindow(const QObject* object)
{
    for (const QObject* ancestor = object; ancestor; ancestor = ancestor->parent()) {
        if (const auto* item = qobject_cast<const QQuickItem*>(ancestor))
            return item->window();
        if (auto* window = qobject_cast<QWindow*>(const_cast<QObject*>(ancestor)))
            return window;
    }
    return nullptr;
}
