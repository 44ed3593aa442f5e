#pragma once

#include <QAccessibleObject>

class DisclosureRow;
class QQuickItem;

// What a screen reader reads of a DisclosureRow: a tree item with the name, description and
// selection its `Accessible` properties give, whether it opens and is open, whether it takes
// input, and the accessible items inside it as its children.
class DisclosureRowAccessible : public QAccessibleObject {
public:
    explicit DisclosureRowAccessible(DisclosureRow* row);

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;

private:
    DisclosureRow* row() const;
    // The `Accessible` properties declared on the row.
    QVariant declared(const char* property) const;
    QList<QAccessibleInterface*> children() const;
};
