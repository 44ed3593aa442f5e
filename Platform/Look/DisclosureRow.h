#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A row of a tree that opens and closes: as an item, nothing but what it holds; to a screen
// reader, a tree item that says whether it opens (`expandable`) and whether it is open
// (`expanded`), which the toolkit's own accessible items cannot say. Its name, description and
// selection are the `Accessible` properties declared on it, which must declare the TreeItem role.
class DisclosureRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool expandable READ expandable WRITE setExpandable NOTIFY expandableChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

public:
    explicit DisclosureRow(QQuickItem* parent = nullptr);

    bool expandable() const { return m_expandable; }
    void setExpandable(bool expandable);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

signals:
    void expandableChanged();
    void expandedChanged();

private:
    void announceStateChange();

    bool m_expandable = false;
    bool m_expanded = false;
};
