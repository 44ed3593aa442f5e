#pragma once

#include <QString>

class QObject;
class QQuickItem;

// How an alert or a sheet is laid out, as drawn.

// Where the first line of text inside `item` begins, in scene coordinates (its left padding
// included); NaN when it draws no text.
qreal textStart(QQuickItem* item);
// The alert's body text begins where its title does, or the icon before it (within a pixel).
// `why` says what differs.
bool bodyInLineWithTitle(QObject* popup, QString* why = nullptr);
// How far the alert's body text stands from the alert's left edge; NaN without one.
qreal bodyIndent(QObject* popup);
// The button's title has room inside the button, 8 pixels at least on either side.
bool titleFits(QQuickItem* button);
