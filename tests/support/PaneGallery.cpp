#include "PaneGallery.h"

#include "Privacy/Framework/OpenPanelPresenter.h"
#include "Support/AlertManager.h"
#include "Support/PendingLoads.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>

namespace Gallery {

Pane::Pane()
{
    model = std::make_unique<Sentiva::Model>();
    security = std::make_unique<TestSecurityItems>(model.get());
    view.loadMainList(model.get(), &security->manager, QSize(720, 900));
    // The pane's metrics, as its views read them.
    QQmlExpression read(qmlContext(view.root()), view.root(), u"Theme"_qs);
    theme = read.evaluate().value<QObject*>();
}

Pane::~Pane()
{
    if (view.root())
        view.root()->setVisible(false);
    OpenPanelPresenter::shared().cancel();
    AlertManager::shared().resetForTesting();
}

bool Pane::reveal(const QString& key, bool opensPage)
{
    const QPointer<QQuickItem> before = currentPage();
    model->revealElement(key);
    return QTest::qWaitFor([&] {
        machine.advance(std::chrono::milliseconds(100));
        const bool arrived = opensPage ? depth() == 2 && currentPage() != before : depth() == 1;
        return arrived && PendingLoads::shared().settled();
    }, 30000);
}

void Pane::resize(QSize size)
{
    view.window()->resize(size);
    view.root()->setSize(QSizeF(size));
}

std::unique_ptr<QQuickItem> Pane::cardHolding(int width, int height, const QByteArray& inside)
{
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Sentiva\nRectangle { z: 100; x: 40; y: 40; width: "
                          + QByteArray::number(width) + "; height: " + QByteArray::number(height)
                          + "; color: Theme.cardColor; " + inside + " }",
                      QUrl(u"qrc:/qt/qml/Sentiva/Gallery.qml"_qs));
    std::unique_ptr<QQuickItem> card(qobject_cast<QQuickItem*>(component.create(qmlContext(view.root()))));
    if (!card) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    card->setParentItem(view.root());
    return card;
}

qreal Pane::sideMargin() const
{
    QVariant margin;
    QMetaObject::invokeMethod(theme, "sideMargin", Q_RETURN_ARG(QVariant, margin),
                              Q_ARG(QVariant, view.window()->width()));
    return margin.toReal();
}

bool shownOnScreen(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() == 0.0)
            return false;
    }
    return true;
}

// The rounded surfaces a page draws itself: every visible rounded rectangle wide enough to hold
// rows, but the faces and marks of controls (a button's face, a switch's track, a field's frame).
void collectSurfaces(QQuickItem* item, QList<QQuickItem*>* surfaces)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0.0)
            continue;
        const bool controlPart = child->parentItem() && child->parentItem()->inherits("QQuickControl")
                                 && !child->parentItem()->inherits("QQuickPopupItem")
                                 && child != child->parentItem()->property("contentItem").value<QQuickItem*>();
        if (!controlPart && child->inherits("QQuickRectangle") && child->property("radius").toReal() > 0
            && child->width() >= 120 && child->height() > 0)
            surfaces->append(child);
        if (!controlPart)
            collectSurfaces(child, surfaces);
    }
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

QString describe(const QQuickItem* item)
{
    const QQmlContext* context = qmlContext(item);
    return QStringLiteral("%1 (%2) from %3")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
             context ? context->baseUrl().toString() : QString());
}

// The contrast ratio of two colours, from their relative luminance (1:1 to 21:1).
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The popups on screen over the window.
QList<QQuickItem*> shownPopups(QQuickWindow* window)
{
    QList<QQuickItem*> popups;
    for (QQuickItem* item : window->contentItem()->childItems()) {
        if (!item->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* popup : item->childItems()) {
            if (popup->inherits("QQuickPopupItem") && shownOnScreen(popup))
                popups.append(popup);
        }
    }
    return popups;
}

QImage grab(QQuickWindow* window)
{
    QQuickTest::qWaitForPolish(window);
    return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

// The part of the window's image an item covers.
QImage region(const QImage& image, const QQuickItem* item, qreal ratio)
{
    const QPointF at = item->mapToScene({0, 0}) * ratio;
    return image.copy(QRect(at.toPoint(), (item->size() * ratio).toSize()));
}

} // namespace Gallery
