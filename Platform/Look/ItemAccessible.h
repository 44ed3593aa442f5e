#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

// What a screen reader reads of an item: what the toolkit tells of it, and also that it is
// disabled while it takes no input, which the toolkit does not say (a dimmed switch, a button
// that cannot be pressed). A change of that is announced as the change of a state.
// The look answers for every item of the process this way once `install()` has run; it runs as
// the look is loaded, after the toolkit's own answer, which it comes before.
class ItemAccessible : public QAccessibleQuickItem {
public:
    explicit ItemAccessible(QQuickItem* item);
    ~ItemAccessible() override;
    ItemAccessible(const ItemAccessible&) = delete;
    ItemAccessible& operator=(const ItemAccessible&) = delete;

    QAccessible::State state() const override;

    // Installs the look's answers to a screen reader's questions (this one and DisclosureRow's);
    // once, however often it is called.
    static void install();

private:
    QMetaObject::Connection m_enabledChanged;
};
