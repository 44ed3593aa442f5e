#include "PaneGallery.h"

#include <QQmlContext>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>

namespace Gallery {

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

bool near(const QColor& a, const QColor& b, int by)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by && std::abs(a.blue() - b.blue()) <= by;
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

// The popups on screen over the window: sheets, alerts, menus, not a tooltip (one shows while its
// control has the focus).
QList<QQuickItem*> shownPopups(QQuickWindow* window)
{
    QList<QQuickItem*> popups;
    for (QQuickItem* item : window->contentItem()->childItems()) {
        if (!item->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* popup : item->childItems()) {
            const bool toolTip = popup->parent() && popup->parent()->inherits("QQuickToolTip");
            if (popup->inherits("QQuickPopupItem") && !toolTip && shownOnScreen(popup))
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
