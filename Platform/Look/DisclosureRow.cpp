#include "DisclosureRow.h"

#include "ItemAccessible.h"

#include <QAccessible>

DisclosureRow::DisclosureRow(QQuickItem* parent) : QQuickItem(parent)
{
    // A screen reader is told of the row by the look's own interface (installed as the look is
    // loaded: this only keeps it in a build that links the look statically).
    ItemAccessible::install();
}

void DisclosureRow::setExpandable(bool expandable)
{
    if (m_expandable == expandable)
        return;
    m_expandable = expandable;
    emit expandableChanged();
    announceStateChange();
}

void DisclosureRow::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
    announceStateChange();
}

void DisclosureRow::announceStateChange()
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.expandable = true;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}
