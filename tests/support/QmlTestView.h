#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

// Loads one of the pane's QML views offscreen with its model. Any QML warning fails the running
// test function.
class QmlTestView {
public:
    QmlTestView();
    ~QmlTestView();

    // Loads "Extension/MainView.qml" etc.; null (and the errors logged as warnings) on failure.
    QQuickItem* load(const QString& file, const QVariantMap& initialProperties = {});
    // Loads QML text as the root, e.g. an item that holds a view which is no item (a dialog).
    QQuickItem* loadInline(const QByteArray& qml, const QVariantMap& initialProperties = {});
    QQuickItem* root() const { return m_root; }
    QQuickWindow* window() const { return m_window.get(); }
    QQmlEngine* engine() const { return m_engine.get(); }

    // The first item (depth first) with that objectName, or null.
    QQuickItem* find(const QString& objectName) const;
    QList<QQuickItem*> findAll(const QString& objectName) const;
    // A left click in the middle of the item.
    static void click(QQuickItem* item);

private:
    QQuickItem* create(QQmlComponent& component, const QVariantMap& initialProperties);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_root = nullptr;
};
