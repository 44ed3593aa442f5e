/*
 * Measures colours from the pixels of a grabbed window instead of from item properties. The
 * contrast and ink readers both rely on faceAndInk, which counts the colours in an item's box,
 * while the region and difference functions work on whole crops. One distance measure serves both
 * sides. Item boxes are mapped to the scene and multiplied by the image's device pixel ratio,
 * since grabs are in device pixels.
 */
#include "RenderedContrast.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB curve for one channel of 0 to 255. The dark end is linear: 10 gives 0.0392 and
// is divided by 12.92, while 11 already takes the power branch.
double channel(double value)
{
    value /= 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1, which makes the largest contrast 1.05 /
// 0.05 = 21.
double luminance(QRgb rgb)
{
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The face and the ink inside the item's box, as its window draws them; false when nothing
// could be read.
bool faceAndInk(QQuickItem* item, QRgb* face, QRgb* ink)
{
    if (!item || !item->window())
        return false;
    const QImage image = item->window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Rounds outwards so partly covered edge pixels count, then clips so that pixel() stays inside
    // the image.
    const QRect pixels = QRectF(box.x() * ratio, box.y() * ratio, box.width() * ratio, box.height() * ratio)
                             .toAlignedRect()
                             .intersected(image.rect());
    if (pixels.isEmpty())
        return false;
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[image.pixel(x, y)];
    *face = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                             [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
    *ink = *face;
    // Starts from the face, so a box of one colour yields ink equal to face: a contrast of 1, not
    // the 0 of a failed read.
    for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it)
        if (distance(it->first, *face) > distance(*ink, *face))
            *ink = it->first;
    return true;
}

} // namespace

double renderedTitleContrast(QQuickItem* control)
{
    QQuickItem* title = control ? control->property("contentItem").value<QQuickItem*>() : nullptr;
    QRgb face = 0;
    QRgb ink = 0;
    if (!title || !faceAndInk(title, &face, &ink))
        return 0;
    const double lighter = std::max(luminance(face), luminance(ink));
    const double darker = std::min(luminance(face), luminance(ink));
    return (lighter + 0.05) / (darker + 0.05);
}

QColor renderedInk(QQuickItem* text)
{
    QRgb face = 0;
    QRgb ink = 0;
    return faceAndInk(text, &face, &ink) ? QColor(ink) : QColor();
}

QImage renderedRegion(QQuickItem* item, int margin)
{
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return {};
    // Must come before the box is measured, because pending layout can still move or resize the
    // item.
    QQuickTest::qWaitForPolish(window);
    const QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                           .adjusted(-margin, -margin, margin, margin);
    // Not clipped: parts outside the window come out black, so the crop keeps its full size near
    // an edge.
    return image.copy(QRectF(box.x() * ratio, box.y() * ratio, box.width() * ratio, box.height() * ratio).toRect());
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (distance(a.pixel(x, y), b.pixel(x, y)) >= 40)
                ++differing;
        }
    }
    return differing;
}
