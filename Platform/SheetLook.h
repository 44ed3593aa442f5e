#pragma once

#include <QColor>
#include <QPalette>

// The look the Widgets sheets share, the platform's own (the password prompt) and the pane's (the
// disk-encryption sheets): one home for what a form cannot take from the application's palette.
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

} // namespace Platform::SheetLook
