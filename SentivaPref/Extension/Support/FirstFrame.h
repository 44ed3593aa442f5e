#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

// Whether the window that shows `item` has drawn a frame since it did: a view makes what its
// first frame does not show (what lies below the fold) once `drawn` is true, so that the first
// frame waits only for what it draws.
//   `FirstFrame { id: firstFrame; item: root }` … `Loader { active: firstFrame.drawn … }`
// Once drawn it stays drawn. GUI thread; the frame may be drawn on a render thread.
class FirstFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY drawnChanged)

public:
    explicit FirstFrame(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* item() const;
    void setItem(QQuickItem* item);
    bool drawn() const { return m_drawn; }

signals:
    void itemChanged();
    void drawnChanged();

private:
    void watch(QQuickWindow* window);
    void frameDrawn();

    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_windowChanged;
    QMetaObject::Connection m_frameSwapped;
    bool m_drawn = false;
};
