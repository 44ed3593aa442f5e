#include "TabWalk.h"

#include "RenderedContrast.h"

#include <QAccessible>
#include <QHash>
#include <QImage>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>

namespace {

// The room around a control that its focus frame may take.
constexpr int kFocusRoom = 6;

// What a screen reader is told of a stop that is wrong, or nothing: a control has a name, and a
// role that says what it does (not a plain pane, text or picture).
QString spokenFault(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    if (!accessible)
        return u"is not seen by a screen reader"_qs;
    static const QList<QAccessible::Role> controls{
        QAccessible::Button,   QAccessible::CheckBox, QAccessible::RadioButton,    QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox, QAccessible::Slider,     QAccessible::Link,
        QAccessible::ListItem, QAccessible::TreeItem, QAccessible::MenuItem,      QAccessible::PageTab,
        QAccessible::ButtonMenu, QAccessible::ButtonDropDown};
    QStringList faults;
    if (accessible->text(QAccessible::Name).trimmed().isEmpty())
        faults.append(u"has no name"_qs);
    // A text that Tab reaches (a link, or words that hold links) is announced as text by this
    // toolkit, whatever role it asks for: only its name is checked here.
    const bool text = item->inherits("QQuickText") && accessible->role() == QAccessible::StaticText;
    if (!text && !controls.contains(accessible->role()))
        faults.append(u"is announced as %1"_qs.arg(
            QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(accessible->role()))));
    return faults.join(u", "_qs);
}

// How many pixels of the region around `last` differ plainly between the two images of it (with
// its focus, and now), leaving out those where `now` draws its own focus: a neighbour's ring
// falls into the region too. Where `now` holds `last`, every pixel counts.
int focusPixels(const QImage& focused, const QImage& unfocused, const QQuickItem* last, const QQuickItem* now)
{
    if (focused.size() != unfocused.size())
        return -1;
    const qreal ratio = last->window()->effectiveDevicePixelRatio();
    const QRectF region = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()))
                              .adjusted(-kFocusRoom, -kFocusRoom, kFocusRoom, kFocusRoom);
    QRectF skipped;
    if (now && now->window() == last->window()) {
        skipped = now->mapRectToScene(QRectF(0, 0, now->width(), now->height()))
                      .adjusted(-kFocusRoom, -kFocusRoom, kFocusRoom, kFocusRoom);
        if (skipped.contains(region))
            skipped = QRectF();
    }
    int differing = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QPointF at = region.topLeft() + QPointF(x, y) / ratio;
            const QRgb a = focused.pixel(x, y);
            const QRgb b = unfocused.pixel(x, y);
            const int distance = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            if (distance >= 40 && !skipped.contains(at))
                ++differing;
        }
    }
    return differing;
}

} // namespace

namespace TabWalk {

bool inSight(const QQuickItem* item)
{
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QRectF(QPointF(), item->window()->size()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
        return false;
    for (const QQuickItem* holder = item->parentItem(); holder; holder = holder->parentItem()) {
        const QRectF room = holder->mapRectToScene(QRectF(0, 0, holder->width(), holder->height()));
        if (holder->clip() && !room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
            return false;
    }
    return true;
}

QString describe(const QQuickItem* item)
{
    return item ? item->objectName() + u" ("_qs + QString::fromLatin1(item->metaObject()->className()) + u')' : u"nothing"_qs;
}

QList<QQuickItem*> walk(QQuickWindow* window, QStringList& faults, int most, Heard heard)
{
    QList<QQuickItem*> stops;
    QQuickItem* last = nullptr;
    QImage lastFocused;
    for (int presses = 0; presses < most; ++presses) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* now = window->activeFocusItem();
        if (last && last != now && inSight(last)) {
            const int differing = focusPixels(lastFocused, renderedRegion(last, kFocusRoom), last, now);
            if (differing < 20)
                faults.append(describe(last) + u": the focus is not drawn (%1 pixels differ)"_qs.arg(differing));
        }
        if (!now || stops.contains(now))
            break;
        stops.append(now);
        if (heard == Heard::checked) {
            const QString spoken = spokenFault(now);
            if (!spoken.isEmpty())
                faults.append(describe(now) + u": "_qs + spoken);
        }
        last = inSight(now) ? now : nullptr;
        if (!last)
            faults.append(describe(now) + u": focused out of sight, at %1 in a window of %2"_qs
                                              .arg(now->mapToScene({}).y()).arg(window->height()));
        else
            lastFocused = renderedRegion(now, kFocusRoom);
    }
    return stops;
}

bool focusDrawn(QQuickItem* focused)
{
    QQuickWindow* window = focused->window();
    const QImage drawn = renderedRegion(focused, kFocusRoom);
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem* now = window->activeFocusItem();
    return now != focused && focusPixels(drawn, renderedRegion(focused, kFocusRoom), focused, now) >= 20;
}

QStringList outOfListOrder(const QList<QQuickItem*>& stops)
{
    QStringList faults;
    QHash<const QQuickItem*, qreal> lowestInList;
    for (const QQuickItem* stop : stops) {
        const QQuickItem* list = stop->parentItem();
        while (list && !list->inherits("QQuickListView"))
            list = list->parentItem();
        if (!list)
            continue;
        // The row it sits in: controls side by side in one row go left to right.
        const auto* content = list->property("contentItem").value<QQuickItem*>();
        const QQuickItem* row = stop;
        while (row->parentItem() && row->parentItem() != content)
            row = row->parentItem();
        const qreal y = row->y();
        if (lowestInList.contains(list) && y < lowestInList.value(list))
            faults.append(describe(stop) + u" comes after a stop drawn under it"_qs);
        lowestInList.insert(list, y);
    }
    return faults;
}

} // namespace TabWalk
