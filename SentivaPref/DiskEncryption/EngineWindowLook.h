#pragma once

#include <QString>

class QWidget;
class QWindow;

// How the disk-encryption engine's windows (its sheets and alerts) look: the Widgets style sheet
// and the room a window keeps from the edges of the window it stands over, both handed over by
// whoever shows the engine's work. Until then, and for an empty style sheet, a window keeps the
// toolkit's own look. GUI thread only.
namespace EngineWindowLook {

void use(const QString& styleSheet, int windowMargin);

// Remembers the width a sheet's form gives it: the most the sheet takes, whatever its content
// later asks for.
void formLoaded(QWidget* sheet);
// Gives a window about to show the style sheet (an alert, which sizes itself).
void style(QWidget* window);
// Dresses a sheet about to show (or showing a page of another height) over `over` (none: the
// window of its parent's sheet): the style sheet; at most as wide as its form made it and the
// margin in from the edges of `over` on either side, as tall as its content then needs; centred
// over it.
void dress(QWidget* sheet, QWindow* over);

} // namespace EngineWindowLook
