#include "ItemAccessible.h"

#include "DisclosureRow.h"
#include "DisclosureRowAccessible.h"

#include <QtQuick/private/qquickitem_p.h>

namespace {

// The look's answer for an object: a DisclosureRow's own interface, and for any other item that
// a screen reader is told of the toolkit's with its disabled state (none for the others, as the
// toolkit answers). The toolkit's is made for the class "QQuickItem" (asked after the item's own
// classes); asked first, this one comes before it there.
QAccessibleInterface* lookInterface(const QString& className, QObject* object)
{
    if (auto* row = qobject_cast<DisclosureRow*>(object))
        return new DisclosureRowAccessible(row);
    if (className != QLatin1String("QQuickItem"))
        return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new ItemAccessible(item);
}

void installOnLoad()
{
    ItemAccessible::install();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(installOnLoad)

ItemAccessible::ItemAccessible(QQuickItem* item) : QAccessibleQuickItem(item)
{
    m_enabledChanged = QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        if (!QAccessible::isActive())
            return;
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
}

ItemAccessible::~ItemAccessible()
{
    QObject::disconnect(m_enabledChanged);
}

QAccessible::State ItemAccessible::state() const
{
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!item()->isEnabled())
        state.disabled = true;
    return state;
}

void ItemAccessible::install()
{
    // Installing again changes nothing: the toolkit keeps one of each factory.
    QAccessible::installFactory(&lookInterface);
}
