#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQuickWindow;

// Tab and Shift+Tab through a page or a list as it is drawn. The children of `list`'s content
// are kept in the order they are drawn, top to bottom and then left to right: a list makes its
// header, footer and rows in whatever order it needs them (rows as they scroll into sight or
// are inserted), and Tab follows the order items stand in among their siblings. Each child is
// put in its place as it comes or moves, among the children there are.
// A list makes only the rows in sight and near it: when Tab or Shift+Tab leaves a row, the rows
// it passes on its way to the next one with a control are made first, and no others.
// A focused row that a list lets go of (scrolled far away by the wheel) keeps its place: Tab and
// Shift+Tab go on from it, as if it had stayed, rather than from the list as a whole.
// `ListTabOrder { list: theList }` (a ListView, or for the order alone any flickable, or any
// control whose contentItem holds a row of controls)
class ListTabOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* list READ list WRITE setList NOTIFY listChanged)

public:
    explicit ListTabOrder(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* list() const { return m_list; }
    void setList(QQuickItem* list);

signals:
    void listChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickItem* content() const;
    void windowChanged(QQuickWindow* window);
    void childrenChanged();
    void place(QQuickItem* child);
    void makeNextRow(bool forward);
    void forget();
    // The row that holds the item, a child of the list's content; none outside the list's rows.
    QQuickItem* rowOf(QQuickItem* item) const;
    int indexOf(const QQuickItem* row) const;
    void focusMoved();
    // Gives the focus back to the focused row the list let go of, made again.
    void returnToLostRow();

    QPointer<QQuickItem> m_list;
    QPointer<QQuickItem> m_content;
    QPointer<QQuickWindow> m_window;
    std::vector<QMetaObject::Connection> m_listConnections;
    struct Watched {
        QPointer<QQuickItem> child;
        QMetaObject::Connection x;
        QMetaObject::Connection y;
    };
    std::vector<Watched> m_watched;
    QMetaObject::Connection m_focusConnection;
    // The row with the focus: its index, and the focused item in it (by objectName, which the row
    // made again gives its item too) with the reason its focus came.
    struct FocusedRow {
        int index = -1;
        QString itemName;
        bool onRow = false;
        QVariant reason;
    };
    FocusedRow m_focusedRow;
};
