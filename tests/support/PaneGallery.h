#pragma once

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

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

// The pane on the demo machine, its main list on screen, driven by reveals as the host sends them.
struct Pane {
    Pane();
    ~Pane();

    QQuickItem* stack() const { return view.find(u"NavigationStack"_qs); }
    QQuickItem* currentPage() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    int depth() const { return stack()->property("depth").toInt(); }

    // Reveals the key and waits until its page stands (a new one, when the key opens a page) and
    // the pane has loaded it; the platform's clock goes on meanwhile, for timed passes.
    bool reveal(const QString& key, bool opensPage);
    // Gives the window (and the list) another size.
    void resize(QSize size);

    // A card of the pane's face, WIDTH×HEIGHT at (40, 40) over the list, holding the QML `inside`;
    // null, with the reason logged, when it cannot be made.
    std::unique_ptr<QQuickItem> cardHolding(int width, int height, const QByteArray& inside);

    qreal metric(const char* name) const { return theme->property(name).toReal(); }
    QColor colour(const char* name) const { return theme->property(name).value<QColor>(); }
    qreal sideMargin() const;

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
    QObject* theme = nullptr;
};

bool shownOnScreen(const QQuickItem* item);
// The rounded surfaces a page draws itself: every visible rounded rectangle wide enough to hold
// rows, but the faces and marks of controls (a button's face, a switch's track, a field's frame).
void collectSurfaces(QQuickItem* item, QList<QQuickItem*>* surfaces);
// Whether two colours are the same but for rounding.
bool near(const QColor& a, const QColor& b);
QString describe(const QQuickItem* item);
// The contrast ratio of two colours, from their relative luminance (1:1 to 21:1).
double contrast(const QColor& a, const QColor& b);
// The popups on screen over the window.
QList<QQuickItem*> shownPopups(QQuickWindow* window);
QImage grab(QQuickWindow* window);
// The part of the window's image an item covers.
QImage region(const QImage& image, const QQuickItem* item, qreal ratio);

} // namespace Gallery
