#pragma once

class QColor;
class QImage;
class QQuickItem;

// How readable a control's title is as drawn: the contrast ratio (1 to 21, as the accessibility
// guidelines define it) between the face of the control behind its title and the title's ink,
// read from the pixels of the control's window. The face is the most common colour inside the
// title's box, the ink the colour in it that differs most from the face. 0 when nothing could be
// read (no window, no title).
double renderedTitleContrast(QQuickItem* control);

// The colour a text item is drawn in, read from its window's pixels: the colour inside the item's
// box that differs most from the most common one there (the face behind it). Invalid when
// nothing could be read.
QColor renderedInk(QQuickItem* text);

// The window's pixels over the item's box widened by `margin` on every side, as drawn now (work
// waiting for the next frame done first). Null when nothing could be read.
QImage renderedRegion(QQuickItem* item, int margin = 0);

// How many pixels of two images of one size differ plainly (by 40 and more over the three
// channels); -1 when their sizes differ.
int differingPixels(const QImage& a, const QImage& b);
