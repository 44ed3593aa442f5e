#pragma once

#include "Platform/PlatformExport.h"

#include <QColor>
#include <QPalette>

class QAbstractItemView;
class QLabel;
class QObject;
class QWidget;
class QWindow;

// The look the Widgets windows share, the platform's own (its password prompts) and the
// application's (the disk-encryption sheets and alerts, the significant-locations sheet): one
// home for what a form cannot take from the application's palette, and for the look the
// application hands over.
namespace Platform::SheetLook {

// The text that says what went wrong under a field ("The password you entered is incorrect.").
inline constexpr QRgb kProblemText = 0xb3261e;

// The face of a user's picture where the user has none (the pane's avatar face), and the head
// and shoulders drawn on it.
inline constexpr QRgb kAvatarFace = 0x6c675c;
inline constexpr QRgb kAvatarMark = 0xffffff;

// The palette of a label that says what went wrong: its text in the problem colour, in every
// colour group.
inline QPalette problemPalette(QPalette palette)
{
    palette.setColor(QPalette::WindowText, QColor(kProblemText));
    return palette;
}

// Marks the label as one that says what went wrong: its words in the problem colour, in the
// application's look or the toolkit's.
SENTIVA_PLATFORM_EXPORT void markProblem(QLabel* label);

// ---- the application's look ------------------------------------------------------------------
//
// The application hands over the theme its views are drawn with (an object whose properties are
// the look's metrics and colours, by name) as it is made; until then, and for a process that
// hands none over, a window keeps the toolkit's own look. GUI thread only.
//
// A window in the look is drawn with a style sheet made of the theme: the sheet face, the fields
// and buttons of the look, the default button framed in the accent, a label whose property
// "problem" is set in the colour of destructive words, a label whose property "heading" is set
// bold at the size of a sheet's title. Its content stands the dialog padding in from its edges.
// While the keys move the focus in it, the button, radio button or check box that has the focus
// has the look's focus ring around its face (its mark); a window blocked by a sheet over it is
// shaded, as the look shades what lies under a sheet.

SENTIVA_PLATFORM_EXPORT void useTheme(const QObject* theme);

// Remembers the width a sheet's form gives it: the most the sheet takes, whatever its content
// later asks for.
SENTIVA_PLATFORM_EXPORT void formLoaded(QWidget* sheet);
// Draws the window in the look (see above).
SENTIVA_PLATFORM_EXPORT void style(QWidget* window);
// Dresses a sheet about to show (or showing content of another height) over `over` (none: the
// window of the sheet under it): drawn in the look; at most as wide as its form made it and a
// page margin in from the edges of `over` on either side, as tall as its content then needs;
// centred over it, and kept so as its size changes.
SENTIVA_PLATFORM_EXPORT void dress(QWidget* sheet, QWindow* over);
// Dresses an alert (a question or a prompt: a bold title, words, maybe fields, its buttons) as a
// sheet, as wide as the look's alerts. An alert over no window stands over the window that has
// the focus as it shows, the one whose action brought it. A message box without an icon keeps
// no room for one; its title is the heading.
SENTIVA_PLATFORM_EXPORT void dressAlert(QWidget* alert, QWindow* over);
// A list of rows as the look draws one: each row as tall as the look's rows, a separator between
// two rows, and the list as tall as its rows (a few at most, then it scrolls). Rows that are
// widgets of their own (index widgets) draw themselves.
SENTIVA_PLATFORM_EXPORT void listOfRows(QAbstractItemView* list);

} // namespace Platform::SheetLook
