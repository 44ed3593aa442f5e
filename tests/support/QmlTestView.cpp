#include "QmlTestView.h"

#include "PaneEngine.h"
#include "ScriptMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

#ifdef SENTIVA_STATIC_PANE
Q_IMPORT_QML_PLUGIN(SentivaPlugin)
#endif

#if defined(__SANITIZE_ADDRESS__)
// At exit Qt Quick still holds the pixmaps and scene-graph textures of the icons its images
// showed when the leak check runs. Weak, so that a test may bring its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:ServiceIconProvider::requestImage\n"
           "leak:QQuickTextureFactory::textureFactoryForImage\n"
           "leak:QQuickPixmap\n"
           "leak:QSGRenderContext::textureForFactory\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QPixmap::fromImage\n"
           "leak:QImageData::create\n"
           "leak:QRasterPaintEngine::QRasterPaintEngine\n";
}
#endif

namespace {

// Mirrors `from` into `to` with symbolic links, leaving out the paths in `missing` (relative).
bool mirrorWithout(const QString& from, const QString& to, const QString& relative, const QStringList& missing)
{
    const QDir source(from + relative);
    for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString path = relative + QLatin1Char('/') + entry;
        if (missing.contains(path.mid(1)))
            continue;
        const bool holdsMissing = std::any_of(missing.cbegin(), missing.cend(),
                                              [&](const QString& m) { return m.startsWith(path.mid(1) + QLatin1Char('/')); });
        if (holdsMissing) {
            if (!QDir().mkpath(to + path) || !mirrorWithout(from, to, path, missing))
                return false;
        } else if (!QFile::link(from + path, to + path)) {
            return false;
        }
    }
    return true;
}

} // namespace

QmlTestView::QmlTestView(const QStringList& missingModules)
    : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>())
{
    // Every warning fails the test, but the offscreen platform's notes of the window management it
    // lacks (a size hint, a raise, a keyboard grab) as the toolkit's own windows show: those say
    // nothing of the pane.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support )")));
    failOnScriptProblems();
    if (!missingModules.isEmpty()) {
        const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        if (!mirrorWithout(system, m_imports.path(), QString(), missingModules))
            qFatal("cannot mirror the QML modules of %s", qPrintable(system));
        QStringList paths = m_engine->importPathList();
        const qsizetype at = paths.indexOf(system);
        if (at < 0)
            qFatal("the engine does not import from %s", qPrintable(system));
        paths[at] = m_imports.path();
        m_engine->setImportPathList(paths);
    }
    Sentiva::preparePaneEngine(m_engine.get());
    m_window->resize(720, 820);
}

QmlTestView::~QmlTestView()
{
    delete m_root;
    // Pages a stack let go of go now, while the engine that made them is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem* QmlTestView::load(const QString& file, const QVariantMap& initialProperties)
{
    QQmlComponent component(m_engine.get(), Sentiva::viewUrl(file));
    return create(component, initialProperties);
}

QQuickItem* QmlTestView::loadMainList(QObject* model, QObject* securityItemsManager, QSize size)
{
    QQuickItem* list = load(QStringLiteral("Extension/MainList/MainSettingsList.qml"),
                            {{QStringLiteral("model"), QVariant::fromValue(model)},
                             {QStringLiteral("securityItemsManager"), QVariant::fromValue(securityItemsManager)}});
    m_window->resize(size);
    if (list)
        list->setSize(QSizeF(size));
    return list;
}

QQuickItem* QmlTestView::loadInline(const QByteArray& qml, const QVariantMap& initialProperties)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Sentiva/Inline.qml")));
    return create(component, initialProperties);
}

QQuickItem* QmlTestView::make(const QString& file, const QVariantMap& initialProperties)
{
    QQmlComponent component(m_engine.get(), Sentiva::viewUrl(file));
    return make(component, initialProperties);
}

QQuickItem* QmlTestView::make(QQmlComponent& component, const QVariantMap& initialProperties)
{
    QObject* object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    m_root = qobject_cast<QQuickItem*>(object);
    if (!m_root) {
        delete object;
        return nullptr;
    }
    m_root->setParentItem(m_window->contentItem());
    m_root->setSize(m_window->size());
    return m_root;
}

void QmlTestView::show()
{
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the test window was not exposed");
}

QQuickItem* QmlTestView::create(QQmlComponent& component, const QVariantMap& initialProperties)
{
    if (!make(component, initialProperties))
        return nullptr;
    show();
    return m_root;
}

namespace {
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out, bool firstOnly)
{
    if (item->objectName() == name) {
        out.append(item);
        if (firstOnly)
            return;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, name, out, firstOnly);
        if (firstOnly && !out.isEmpty())
            return;
    }
}
} // namespace

QQuickItem* QmlTestView::find(const QString& objectName) const
{
    QList<QQuickItem*> out;
    collect(m_window->contentItem(), objectName, out, true);
    return out.value(0);
}

QList<QQuickItem*> QmlTestView::findAll(const QString& objectName) const
{
    QList<QQuickItem*> out;
    collect(m_window->contentItem(), objectName, out, false);
    return out;
}

void QmlTestView::click(QQuickItem* item)
{
    clickAt(item, QPointF(item->width() / 2, item->height() / 2));
}

void QmlTestView::clickAt(QQuickItem* item, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // A person clicks what the window drew: work posted for the next turn (a deferred arrangement
    // of buttons, say) and a layout still to be polished come before the window draws again.
    QQuickWindow* window = item->window();
    QCoreApplication::sendPostedEvents();
    if (window->isVisible())
        QQuickTest::qWaitForPolish(window);
    QTest::mouseClick(window, button, modifiers, item->mapToScene(point).toPoint());
}
