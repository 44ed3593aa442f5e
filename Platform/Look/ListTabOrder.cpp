#include "ListTabOrder.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>
#include <functional>

namespace {

// Whether `a` is drawn before `b`: higher up, or on one line and further left.
bool drawnBefore(const QQuickItem* a, const QQuickItem* b)
{
    if (a->y() != b->y())
        return a->y() < b->y();
    return a->x() < b->x();
}

// Whether Tab stops anywhere in the item.
bool hasTabStop(const QQuickItem* item)
{
    if (!item->isVisible() || !item->isEnabled())
        return false;
    if (item->activeFocusOnTab())
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), hasTabStop);
}

// ListView's positionViewAtIndex mode that moves the view least to show the row whole.
constexpr int kContain = 4;

} // namespace

void ListTabOrder::setList(QQuickItem* list)
{
    if (list == m_list)
        return;
    forget();
    m_list = list;
    if (m_list) {
        m_content = content();
        if (m_content)
            m_listConnections.push_back(
                connect(m_content, &QQuickItem::childrenChanged, this, &ListTabOrder::childrenChanged));
        m_listConnections.push_back(connect(m_list, &QQuickItem::windowChanged, this, &ListTabOrder::windowChanged));
        windowChanged(m_list->window());
        if (m_content)
            childrenChanged();
    }
    emit listChanged();
}

QQuickItem* ListTabOrder::content() const
{
    return m_list ? m_list->property("contentItem").value<QQuickItem*>() : nullptr;
}

void ListTabOrder::forget()
{
    for (const QMetaObject::Connection& connection : m_listConnections)
        disconnect(connection);
    m_listConnections.clear();
    for (const Watched& watched : m_watched) {
        disconnect(watched.x);
        disconnect(watched.y);
    }
    m_watched.clear();
    windowChanged(nullptr);
    m_content = nullptr;
}

void ListTabOrder::windowChanged(QQuickWindow* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    disconnect(m_focusConnection);
    m_focusedRow = {};
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &ListTabOrder::focusMoved);
    }
}

// The children that came are put in their places and followed as they move; those that went are
// let go.
void ListTabOrder::childrenChanged()
{
    if (!m_content)
        return;
    const QList<QQuickItem*> children = m_content->childItems();
    std::erase_if(m_watched, [&](const Watched& watched) {
        if (watched.child && children.contains(watched.child.data()))
            return false;
        disconnect(watched.x);
        disconnect(watched.y);
        return true;
    });
    for (QQuickItem* child : children) {
        const bool known = std::any_of(m_watched.begin(), m_watched.end(),
                                       [child](const Watched& watched) { return watched.child == child; });
        if (known)
            continue;
        const auto moved = [this, child] { place(child); };
        m_watched.push_back({child, connect(child, &QQuickItem::xChanged, this, moved),
                             connect(child, &QQuickItem::yChanged, this, moved)});
        place(child);
    }
}

// Moves the child just before the first sibling drawn after it, the others being in order
// already; nothing when it stands there.
void ListTabOrder::place(QQuickItem* child)
{
    if (!m_content || child->parentItem() != m_content)
        return;
    const QList<QQuickItem*> siblings = m_content->childItems();
    const qsizetype at = siblings.indexOf(child);
    const bool afterPrevious = at == 0 || !drawnBefore(child, siblings.at(at - 1));
    const bool beforeNext = at + 1 == siblings.size() || !drawnBefore(siblings.at(at + 1), child);
    if (afterPrevious && beforeNext)
        return;
    for (QQuickItem* sibling : siblings) {
        if (sibling != child && drawnBefore(child, sibling)) {
            child->stackBefore(sibling);
            return;
        }
    }
    child->stackAfter(siblings.last());  // out of place, so not the last already
}

bool ListTabOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (others == Qt::NoModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            returnToLostRow();
            makeNextRow(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        }
    }
    return false;
}

QQuickItem* ListTabOrder::rowOf(QQuickItem* item) const
{
    while (item && item->parentItem() != m_content)
        item = item->parentItem();
    return item;
}

int ListTabOrder::indexOf(const QQuickItem* row) const
{
    int index = -1;
    if (!row || !m_list || !m_list->inherits("QQuickItemView"))
        return -1;
    if (!QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, row->x() + row->width() / 2),
                                   Q_ARG(qreal, row->y() + row->height() / 2)))
        return -1;
    return index;
}

// Follows the focus on the list's rows. When the focused row goes, the focus falls back to the
// list: what it had is kept until it goes anywhere else.
void ListTabOrder::focusMoved()
{
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (focused && (focused == m_list || focused == m_content))
        return;
    QQuickItem* row = rowOf(focused);
    const int index = indexOf(row);
    if (!row || index < 0) {
        m_focusedRow = {};
        return;
    }
    m_focusedRow = {index, focused->objectName(), focused == row, focused->property("focusReason")};
}

void ListTabOrder::returnToLostRow()
{
    QQuickItem* focused = m_window->activeFocusItem();
    if (m_focusedRow.index < 0 || !focused || (focused != m_list && focused != m_content))
        return;
    const FocusedRow lost = m_focusedRow;
    if (lost.index >= m_list->property("count").toInt())
        return;
    QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, lost.index), Q_ARG(int, kContain));
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, lost.index));
    if (!row)
        return;
    QQuickItem* target = lost.onRow ? row : nullptr;
    const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (target)
                return;
            if (child->objectName() == lost.itemName && child->isVisible())
                target = child;
            else
                find(child);
        }
    };
    if (!target && !lost.itemName.isEmpty())
        find(row);
    if (!target)
        return;
    target->forceActiveFocus(Qt::OtherFocusReason);
    if (lost.reason.isValid() && target->property("focusReason").isValid())
        target->setProperty("focusReason", lost.reason);
}

// Before the focus leaves the focused row of the list: the rows from there to the next one
// with a stop of Tab's, that way, are made (and brought into sight), so that the focus goes to
// that row rather than past rows the list had not made.
void ListTabOrder::makeNextRow(bool forward)
{
    if (!m_list || !m_content || !m_window || !m_list->isVisible() || !m_list->inherits("QQuickItemView"))
        return;
    QQuickItem* row = m_window->activeFocusItem();
    while (row && row->parentItem() != m_content)
        row = row->parentItem();
    if (!row)
        return;
    const int count = m_list->property("count").toInt();
    int next = -1;
    if (row == m_list->property("headerItem").value<QQuickItem*>())
        next = forward ? 0 : -1;
    else if (row == m_list->property("footerItem").value<QQuickItem*>())
        next = forward ? count : count - 1;
    else if (!QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, next), Q_ARG(qreal, row->x() + row->width() / 2),
                                        Q_ARG(qreal, row->y() + row->height() / 2))
             || next < 0)
        return;
    else
        next += forward ? 1 : -1;
    for (; next >= 0 && next < count; next += forward ? 1 : -1) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, next));
        if (!item) {
            QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, next), Q_ARG(int, kContain));
            QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, next));
        }
        if (item && hasTabStop(item))
            return;
    }
}
