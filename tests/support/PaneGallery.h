#pragma once

#include "DemoPane.h"

// What the gallery tests use beside the fixture and have always found through this header.
#include "QmlTestView.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "SentivaModel.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>

#include <chrono>
#include <memory>

// The pane on the demo machine as the gallery tests draw it: its main list on screen, driven by
// reveals as the host sends them, and what they read of the drawn window.
namespace Gallery {

using ::DrainPool;

// The pane on the demo machine, its window 720×900, a reveal waiting for the page it opens.
struct Pane : DemoPane {
    Pane() : DemoPane({.size = QSize(720, 900)}) {}

    // Reveals the key and waits until its page stands (a new one, when the key opens a page) and
    // the pane has loaded it; the platform's clock goes on meanwhile, for timed passes.
    bool reveal(const QString& key, bool opensPage) { return revealPage(key, opensPage); }
};

bool shownOnScreen(const QQuickItem* item);
// The rounded surfaces a page draws itself: every visible rounded rectangle wide enough to hold
// rows, but the faces and marks of controls (a button's face, a switch's track, a field's frame).
void collectSurfaces(QQuickItem* item, QList<QQuickItem*>* surfaces);
// Whether two colours are the same but for rounding (and, `by` more, for the smoothing of an edge).
bool near(const QColor& a, const QColor& b, int by = 3);
QString describe(const QQuickItem* item);
// The contrast ratio of two colours, from their relative luminance (1:1 to 21:1).
double contrast(const QColor& a, const QColor& b);
// The popups on screen over the window: sheets, alerts, menus, not a tooltip.
QList<QQuickItem*> shownPopups(QQuickWindow* window);
QImage grab(QQuickWindow* window);
// The part of the window's image an item covers.
QImage region(const QImage& image, const QQuickItem* item, qreal ratio);

} // namespace Gallery
