/*
 * Finds where the text of a popup or button is drawn by walking the Qt Quick item tree and reading
 * properties by name. One depth-first search picks the first drawn item, and its left edge is
 * mapped to scene coordinates so that header and body can be compared. NaN stands for nothing
 * drawn, and it survives the arithmetic on the way to the caller.
 */
#include "AlertLayout.h"

#include <QQuickItem>

#include <cmath>
#include <limits>

namespace {

// Climbs the superclass chain, so a type derived from QQuickText also counts as text.
bool isA(const QQuickItem* item, const char* className)
{
    for (const QMetaObject* meta = item->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    return false;
}

// The first item (depth first) that draws: a non-empty text, or an image when `images`.
QQuickItem* firstDrawn(QQuickItem* item, bool images)
{
    // An invisible item ends the search of its whole branch.
    if (!item || !item->isVisible())
        return nullptr;
    if (isA(item, "QQuickText") && !item->property("text").toString().isEmpty())
        return item;
    if (images && isA(item, "QQuickImage") && !item->property("source").toUrl().isEmpty())
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        if (QQuickItem* found = firstDrawn(child, images))
            return found;
    return nullptr;
}

// Where what `item` draws first begins, in scene coordinates (a text's left padding included).
qreal start(QQuickItem* item, bool images)
{
    QQuickItem* drawn = firstDrawn(item, images);
    if (!drawn)
        return std::numeric_limits<qreal>::quiet_NaN();
    // Text at scene x 20 with a left padding of 4 begins at 24; an image counts from its own edge.
    const qreal padding = isA(drawn, "QQuickText") ? drawn->property("leftPadding").toReal() : 0;
    return drawn->mapToScene(QPointF(padding, 0)).x();
}

} // namespace

qreal textStart(QQuickItem* item)
{
    return start(item, false);
}

bool bodyInLineWithTitle(QObject* popup, QString* why)
{
    auto* header = popup ? popup->property("header").value<QQuickItem*>() : nullptr;
    auto* body = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    const qreal title = start(header, true);
    const qreal message = textStart(body);
    const bool inLine = !std::isnan(title) && !std::isnan(message) && std::abs(title - message) <= 1.0;
    if (why)
        *why = QStringLiteral("title begins at %1, body text at %2").arg(title).arg(message);
    return inLine;
}

qreal bodyIndent(QObject* popup)
{
    auto* body = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!body || !body->parentItem())
        return std::numeric_limits<qreal>::quiet_NaN();
    return textStart(body) - body->parentItem()->mapToScene(QPointF(0, 0)).x();
}

bool titleFits(QQuickItem* button)
{
    auto* title = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
    // Half a pixel is forgiven: a title 60 wide needs a button of at least 75.5.
    return title && title->implicitWidth() + 2 * 8 <= button->width() + 0.5;
}
