// Every page a reveal opens, drawn as a user sees it, keeps the pane's one look: its cards stand
// at the page margin with the pane's corner radius and face, read from the items that draw them
// and from the rendered window; an open sheet has the pane's frame. A page that draws a card of
// its own again (another radius, colour or margin) fails here.

#include "QmlTestView.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Privacy/Framework/OpenPanelPresenter.h"
#include "SentivaModel.h"
#include "Support/AlertManager.h"
#include "Support/PendingLoads.h"

#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

// The pane on the demo machine, its main list on screen, driven by reveals as the host sends them.
struct Pane {
    Pane()
    {
        model = std::make_unique<Sentiva::Model>();
        security = std::make_unique<TestSecurityItems>(model->bastraMode());
        view.loadMainList(model.get(), &security->manager, QSize(720, 900));
        // The pane's metrics, as its views read them.
        QQmlExpression read(qmlContext(view.root()), view.root(), u"Theme"_qs);
        theme = read.evaluate().value<QObject*>();
    }
    ~Pane()
    {
        if (view.root())
            view.root()->setVisible(false);
        OpenPanelPresenter::shared().cancel();
        AlertManager::shared().resetForTesting();
    }

    QQuickItem* stack() const { return view.find(u"NavigationStack"_qs); }
    QQuickItem* currentPage() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    int depth() const { return stack()->property("depth").toInt(); }

    // Reveals the key and waits until its page stands (a new one, when the key opens a page) and
    // the pane has loaded it; the platform's clock goes on meanwhile, for timed passes.
    bool reveal(const QString& key, bool opensPage)
    {
        const QPointer<QQuickItem> before = currentPage();
        model->revealElement(key);
        return QTest::qWaitFor([&] {
            machine.advance(std::chrono::milliseconds(100));
            const bool arrived = opensPage ? depth() == 2 && currentPage() != before : depth() == 1;
            return arrived && PendingLoads::shared().settled();
        }, 30000);
    }

    qreal metric(const char* name) const { return theme->property(name).toReal(); }
    QColor colour(const char* name) const { return theme->property(name).value<QColor>(); }
    qreal sideMargin() const
    {
        QVariant margin;
        QMetaObject::invokeMethod(theme, "sideMargin", Q_RETURN_ARG(QVariant, margin),
                                  Q_ARG(QVariant, view.window()->width()));
        return margin.toReal();
    }

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
    QObject* theme = nullptr;
};

bool shownOnScreen(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() == 0.0)
            return false;
    }
    return true;
}

// The rounded surfaces a page draws itself: every visible rounded rectangle wide enough to hold
// rows, but the faces and marks of controls (a button's face, a switch's track, a field's frame).
void collectSurfaces(QQuickItem* item, QList<QQuickItem*>* surfaces)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0.0)
            continue;
        const bool controlPart = child->parentItem() && child->parentItem()->inherits("QQuickControl")
                                 && !child->parentItem()->inherits("QQuickPopupItem")
                                 && child != child->parentItem()->property("contentItem").value<QQuickItem*>();
        if (!controlPart && child->inherits("QQuickRectangle") && child->property("radius").toReal() > 0
            && child->width() >= 120 && child->height() > 0)
            surfaces->append(child);
        if (!controlPart)
            collectSurfaces(child, surfaces);
    }
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

QString describe(const QQuickItem* item)
{
    const QQmlContext* context = qmlContext(item);
    return QStringLiteral("%1 (%2) from %3")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
             context ? context->baseUrl().toString() : QString());
}

} // namespace

class TestPaneGallery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pane = std::make_unique<Pane>();
        QVERIFY(pane->theme);
    }
    void cleanupTestCase() { pane.reset(); }

    void everyRevealedPage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("opensPage");
        QTest::newRow("main list") << u"Security"_qs << false;
        QTest::newRow("Advanced sheet") << u"Advanced"_qs << false;
        for (const char* key : {"Ostrem", "Accessories", "BastraMode"})
            QTest::newRow(key) << QString::fromLatin1(key) << true;
        for (const char* key :
             {"Accessibility", "Advertising", "Analytics", "AudioCapture", "Automation", "Blocklist", "Calendars",
              "Camera", "DesktopFolder", "DevTools", "FilesAndFolders", "LocationServices", "SystemServices",
              "Microphone", "NimbraSearchReport", "NudityDetection", "OrvaneIntelligenceReport", "Pasteboard",
              "Photos", "ScreenCapture", "AllFiles", "Media", "Sarvine"})
            QTest::newRow(key) << u"Privacy_"_qs + QString::fromLatin1(key) << true;
    }
    void everyRevealedPage()
    {
        QFETCH(QString, key);
        QFETCH(bool, opensPage);
        Pane& f = *pane;
        QVERIFY2(f.reveal(key, opensPage), qPrintable(key));

        const qreal radius = f.metric("cardRadius");
        const QColor card = f.colour("cardColor");
        const QColor background = f.colour("pageBackground");
        const qreal margin = f.sideMargin();

        // Every rounded surface of the page is one of the pane's cards.
        QList<QQuickItem*> surfaces;
        collectSurfaces(f.currentPage(), &surfaces);
        QList<QQuickItem*> cards;
        for (QQuickItem* surface : surfaces) {
            QVERIFY2(qFuzzyCompare(surface->property("radius").toReal(), radius),
                     qPrintable(u"corner radius %1 on "_qs.arg(surface->property("radius").toReal()) + describe(surface)));
            const QColor fill = surface->property("color").value<QColor>();
            if (fill.alpha() == 0)
                continue;  // an outline, as a drop target's
            QVERIFY2(fill == card, qPrintable(u"face %1 on "_qs.arg(fill.name()) + describe(surface)));
            cards.append(surface);
        }
        if (key == u"Privacy_Sarvine"_qs) {  // no app asked: the empty page's text, no card
            QVERIFY(cards.isEmpty());
            return;
        }
        QVERIFY2(!cards.isEmpty(), "the page shows no card");

        // The cards stand at the page's margin: the outermost exactly there, none nearer the edge.
        // The first of them wholly below the bar is the one read from the window.
        const qreal pageTop = f.stack()->mapToScene({0, 0}).y();
        const qreal windowHeight = f.view.window()->height();
        qreal outermost = f.view.window()->width();
        for (QQuickItem* surface : std::as_const(cards)) {
            const qreal x = surface->mapToScene({0, 0}).x();
            QVERIFY2(x >= margin - 0.5, qPrintable(u"%1 px from the edge: "_qs.arg(x) + describe(surface)));
            outermost = std::min(outermost, x);
        }
        QCOMPARE(outermost, margin);
        QQuickItem* first = nullptr;
        for (QQuickItem* surface : std::as_const(cards)) {
            const QPointF at = surface->mapToScene({0, 0});
            if (qAbs(at.x() - margin) < 0.5 && at.y() >= pageTop && at.y() + radius + 2 < windowHeight
                && (!first || at.y() < first->mapToScene({0, 0}).y()))
                first = surface;
        }
        QVERIFY2(first, "no card at the margin on screen");

        // A sheet the reveal opened has the pane's frame (and dims the page behind it).
        bool sheetOpen = false;
        for (QQuickItem* item : f.view.window()->contentItem()->childItems()) {
            if (!item->inherits("QQuickOverlay"))
                continue;
            for (QQuickItem* popup : item->childItems()) {
                if (!popup->inherits("QQuickPopupItem") || !shownOnScreen(popup))
                    continue;
                const auto* frame = popup->property("background").value<QQuickItem*>();
                QVERIFY(frame);
                QCOMPARE(frame->property("radius").toReal(), f.metric("dialogRadius"));
                QCOMPARE(frame->property("color").value<QColor>(), f.colour("dialogColor"));
                sheetOpen = true;
            }
        }
        if (sheetOpen) {
            f.model->setShowAdvancedSheet(false);
            return;
        }

        // As drawn: the page's ground up to the margin, the card's face from there on, and its
        // top corner cut round.
        const QImage image = f.view.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const qreal top = first->mapToScene({0, 0}).y();
        const auto pixel = [&](qreal x, qreal y) { return QColor(image.pixel(int(x * ratio), int(y * ratio))); };
        const QList<std::tuple<qreal, qreal, QColor>> expected = {
            {margin - 3, top + radius + 1, background},
            {margin + 3, top + radius + 1, card},
            {margin + 1, top + 1, background},
            {margin + radius + 2, top + 1, card},
        };
        for (const auto& [x, y, colour] : expected) {
            const QColor drawn = pixel(x, y);
            QVERIFY2(near(drawn, colour), qPrintable(u"%1 at (%2, %3) where %4 belongs"_qs.arg(drawn.name()).arg(x).arg(y)
                                                         .arg(colour.name())));
        }
    }

private:
    std::unique_ptr<Pane> pane;
};

QTEST_MAIN(TestPaneGallery)
#include "tst_PaneGallery.moc"
