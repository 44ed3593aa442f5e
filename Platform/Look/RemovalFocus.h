#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Where the keyboard's focus goes once "−" under a list has removed the rows it was pressed for,
// when "−" is disabled then (nothing left selected) and its focus would fall to the list: to the
// row that stands where the first of them stood, else to the last row, else to "+". It is drawn
// as it was on "−". Nothing moves where the focus went elsewhere meanwhile, or while a row it was
// pressed for stays (its removal failed, and says so).
// Held by the bar: `RemovalFocus { list: theList; removeButton: minus; addButton: plus }`, and
// `removing()` as "−" is pressed (the list's model says which rows are selected: its "selected").
class RemovalFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* list READ list WRITE setList NOTIFY changed)
    Q_PROPERTY(QQuickItem* removeButton READ removeButton WRITE setRemoveButton NOTIFY changed)
    Q_PROPERTY(QQuickItem* addButton READ addButton WRITE setAddButton NOTIFY changed)

public:
    explicit RemovalFocus(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* list() const { return m_list; }
    void setList(QQuickItem* list);
    QQuickItem* removeButton() const { return m_remove; }
    void setRemoveButton(QQuickItem* button);
    QQuickItem* addButton() const { return m_add; }
    void setAddButton(QQuickItem* button) { m_add = button; emit changed(); }

    // "−" was pressed: where the selected rows stand, kept until they have gone.
    Q_INVOKABLE void removing();

signals:
    void changed();

private slots:
    // Once what changes together has changed: the rows, and "−" with the selection.
    void checkLater();

private:
    int count() const;
    void check();
    void focusRowNear(int index);

    QPointer<QQuickItem> m_list;
    QPointer<QQuickItem> m_remove;
    QPointer<QQuickItem> m_add;
    QMetaObject::Connection m_listCount;
    QMetaObject::Connection m_removeEnabled;
    // As "−" was pressed: the first selected row (-1: no removal under way), how many were
    // selected, and how many rows there were.
    int m_first = -1;
    int m_selected = 0;
    int m_rows = 0;
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
    bool m_checkQueued = false;
};
