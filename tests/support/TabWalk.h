#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// Tab round a window as a person who uses no mouse goes round it, and what each stop shows.
namespace TabWalk {

// Whether the whole of the item is on screen: inside the window and inside every item that clips
// what it holds.
bool inSight(const QQuickItem* item);

// The item's objectName and class, for a message.
QString describe(const QQuickItem* item);

// Whether a walk also checks what a screen reader hears of each stop.
enum class Heard { unchecked, checked };

// Presses Tab round the window's controls until the focus comes back to one it was on (or
// leaves every control), and returns the stops in order. Each stop, once it has the focus, must
// be wholly on screen and drawn otherwise than once the focus has gone on (read from the pixels);
// with `Heard::checked` (the platform's accessibility on, as when a screen reader runs), it must
// also have a name and the role of a control. What is not goes to `faults`.
QList<QQuickItem*> walk(QQuickWindow* window, QStringList& faults, int most = 100, Heard heard = Heard::unchecked);

// Whether the focused item is drawn otherwise than once Tab has taken the focus on (read from the
// pixels around it): its focus ring. Tab is pressed once.
bool focusDrawn(QQuickItem* focused);

// The stops that stand in a list out of the order its rows are drawn in: Tab goes down the rows
// as drawn, controls side by side in one row left to right.
QStringList outOfListOrder(const QList<QQuickItem*>& stops);

} // namespace TabWalk
