#include "DisclosureRow.h"

#include "DisclosureRowAccessible.h"

#include <QAccessible>

namespace {

QAccessibleInterface* disclosureRowInterface(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<DisclosureRow*>(object))
        return new DisclosureRowAccessible(row);
    return nullptr;
}

} // namespace

DisclosureRow::DisclosureRow(QQuickItem* parent) : QQuickItem(parent)
{
    // The last factory installed is asked first; by the time a row is made, the toolkit has
    // installed its own, which would otherwise answer for every item.
    static const bool installed = [] {
        QAccessible::installFactory(&disclosureRowInterface);
        return true;
    }();
    Q_UNUSED(installed);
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
