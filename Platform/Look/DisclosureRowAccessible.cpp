/*
 * Answers a screen reader's questions about one row from the live item tree, caching nothing.
 * Downward, children() walks the tree afresh for each call, and the child lookups all index into
 * its list, so their answers agree only while the tree stays unchanged. Upward, parent() climbs by
 * the same toldOf() test, so an item skipped on the way down is skipped on the way up too. Texts
 * and selection come through declared(), the open state from the row itself.
 */
#include "DisclosureRowAccessible.h"

#include "DisclosureRow.h"

#include <QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>

namespace {

// Whether a screen reader is told of the item as one of its own (not ignored, and with something
// to tell), as the toolkit decides it for its own items.
bool toldOf(const QQuickItem* item)
{
    return QQuickItemPrivate::get(item)->isAccessible;
}

// The accessible items nearest under `item`: those a screen reader is told of, and in the others
// the accessible items they hold, in the order they are drawn.
void collectAccessible(const QQuickItem* item, QList<QAccessibleInterface*>& found)
{
    for (QQuickItem* child : item->childItems()) {
        // A hidden child is skipped together with everything under it.
        if (!child->isVisible())
            continue;
        // The descent stops at an item a screen reader is told of, since what it holds is its own
        // to report.
        if (!toldOf(child))
            collectAccessible(child, found);
        else if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child))
            found.append(accessible);
    }
}

} // namespace

DisclosureRowAccessible::DisclosureRowAccessible(DisclosureRow* row) : QAccessibleObject(row) {}

DisclosureRow* DisclosureRowAccessible::row() const
{
    return static_cast<DisclosureRow*>(object());
}

QVariant DisclosureRowAccessible::declared(const char* property) const
{
    // The `Accessible` attached object is made as the row's own child.
    for (QObject* child : row()->children()) {
        // Matched by class name, which avoids depending on the toolkit's private attached type.
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property(property);
    }
    // An invalid variant reads as an empty text or false, so callers need no check for an
    // undeclared property.
    return {};
}

QWindow* DisclosureRowAccessible::window() const
{
    return row()->window();
}

QAccessibleInterface* DisclosureRowAccessible::parent() const
{
    const QQuickItem* content = row()->window() ? row()->window()->contentItem() : nullptr;
    // The climb ends before the window's content item, so a row with no accessible holder gets the
    // window itself as parent.
    for (QQuickItem* holder = row()->parentItem(); holder && holder != content; holder = holder->parentItem()) {
        if (!toldOf(holder))
            continue;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(holder))
            return accessible;
    }
    return QAccessible::queryAccessibleInterface(row()->window());
}

QList<QAccessibleInterface*> DisclosureRowAccessible::children() const
{
    QList<QAccessibleInterface*> found;
    collectAccessible(row(), found);
    return found;
}

QAccessibleInterface* DisclosureRowAccessible::child(int index) const
{
    // Null for an index out of range.
    return children().value(index);
}

int DisclosureRowAccessible::childCount() const
{
    return int(children().size());
}

int DisclosureRowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Comparing pointers works because the toolkit keeps one interface per object; -1 means not a
    // child.
    return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
}

QAccessibleInterface* DisclosureRowAccessible::childAt(int x, int y) const
{
    for (QAccessibleInterface* child : children()) {
        if (child->rect().contains(x, y))
            return child;
    }
    return nullptr;
}

QString DisclosureRowAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return declared("name").toString();
    case QAccessible::Description:
        return declared("description").toString();
    default:
        return {};
    }
}

QAccessible::Role DisclosureRowAccessible::role() const
{
    return QAccessible::TreeItem;
}

QAccessible::State DisclosureRowAccessible::state() const
{
    QAccessible::State state;
    const DisclosureRow* item = row();
    state.invisible = !item->isVisible() || !item->window() || !item->window()->isVisible();
    state.focusable = item->activeFocusOnTab();
    state.focused = item->hasActiveFocus();
    state.disabled = !item->isEnabled();
    state.selectable = declared("selectable").toBool();
    state.selected = declared("selected").toBool();
    state.expandable = item->expandable();
    // A row that cannot open is neither expanded nor collapsed, even if its expanded property is
    // true.
    state.expanded = item->expandable() && item->expanded();
    state.collapsed = item->expandable() && !item->expanded();
    return state;
}

QRect DisclosureRowAccessible::rect() const
{
    const DisclosureRow* item = row();
    if (!item->window())
        return {};
    const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Rounds outward to whole pixels before moving to screen coordinates: a left edge of 10.4 and
    // width of 20.2 become 10 and 21.
    return inScene.toAlignedRect().translated(item->window()->mapToGlobal(QPoint(0, 0)));
}
