#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// Loads one of the pane's QML views offscreen with its model. Any warning, and any QML runtime
// error (ScriptMessages.h), fails the running test function.
class QmlTestView {
public:
    // With `missingModules` (import paths such as "Qt/labs/folderlistmodel"), the engine sees the
    // system's QML modules without those, as on a machine where they are not installed.
    explicit QmlTestView(const QStringList& missingModules = {});
    ~QmlTestView();

    // Loads "Extension/MainView.qml" etc.; null (and the errors logged as warnings) on failure.
    QQuickItem* load(const QString& file, const QVariantMap& initialProperties = {});
    // Loads QML text as the root, e.g. an item that holds a view which is no item (a dialog).
    QQuickItem* loadInline(const QByteArray& qml, const QVariantMap& initialProperties = {});
    // Loads the pane's main list over the pane model, with a security rows' manager (none: the
    // shared one), the window and the list at `size`.
    QQuickItem* loadMainList(QObject* model, QObject* securityItemsManager, QSize size);
    // Makes the view in the window without showing the window: no frame is drawn until show().
    QQuickItem* make(const QString& file, const QVariantMap& initialProperties = {});
    void show();
    QQuickItem* root() const { return m_root; }
    QQuickWindow* window() const { return m_window.get(); }
    QQmlEngine* engine() const { return m_engine.get(); }

    // The first item (depth first) with that objectName, or null.
    QQuickItem* find(const QString& objectName) const;
    QList<QQuickItem*> findAll(const QString& objectName) const;
    // A left click in the middle of the item.
    static void click(QQuickItem* item);
    // A click at `point` in the item, once the window has laid out what it shows.
    static void clickAt(QQuickItem* item, QPointF point, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    QQuickItem* create(QQmlComponent& component, const QVariantMap& initialProperties);
    QQuickItem* make(QQmlComponent& component, const QVariantMap& initialProperties);

    QTemporaryDir m_imports;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_root = nullptr;
};
