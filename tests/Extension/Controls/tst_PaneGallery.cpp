// Every page a reveal opens, drawn as a user sees it, keeps the pane's one look: its cards stand
// at the page margin with the pane's corner radius and face, read from the items that draw them
// and from the rendered window; an open sheet has the pane's frame. A page that draws a card of
// its own again (another radius, colour or margin) fails here. The controls, drawn in the pane,
// look different when they take no input, and a switch stands out from its card in every state;
// every sheet keeps inside a narrow window. Links have the pane's colour and the keyboard, lists
// one row look and empty lists one wording.

#include "PaneGallery.h"

#include "Platform/Platform.h"
#include "Platform/ActionLog.h"

#include <QImage>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace Gallery;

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
        QVERIFY(sheetOpen || shownPopups(f.view.window()).isEmpty());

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


    // A list page's card follows the window's width as every card does: at 800 px and on a wide
    // window it keeps the same margin on either side, read from the drawn window. A page that
    // takes its margins once, from its first width, draws the card off centre.
    void listCardsFollowTheWindowWidth_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("size");
        for (const char* key : {"LocationServices", "Pasteboard", "Camera"}) {
            QTest::newRow(QByteArray(key) + " at 800x600") << u"Privacy_"_qs + QString::fromLatin1(key) << QSize(800, 600);
            QTest::newRow(QByteArray(key) + " wide") << u"Privacy_"_qs + QString::fromLatin1(key) << QSize(1400, 800);
        }
    }
    void listCardsFollowTheWindowWidth()
    {
        QFETCH(QString, key);
        QFETCH(QSize, size);
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));
        const QSize before = f.view.window()->size();
        f.view.window()->resize(size);
        f.view.root()->setSize(QSizeF(size));
        const auto restore = qScopeGuard([&] {
            f.view.window()->resize(before);
            f.view.root()->setSize(QSizeF(before));
        });
        QVERIFY(f.reveal(key, true));

        const qreal margin = f.sideMargin();
        const qreal radius = f.metric("cardRadius");
        QList<QQuickItem*> surfaces;
        collectSurfaces(f.currentPage(), &surfaces);
        const qreal pageTop = f.stack()->mapToScene({0, 0}).y();
        QQuickItem* first = nullptr;
        for (QQuickItem* surface : std::as_const(surfaces)) {
            const qreal y = surface->mapToScene({0, 0}).y();
            if (surface->property("color").value<QColor>().alpha() > 0 && y >= pageTop
                && y + surface->height() < size.height() && (!first || y < first->mapToScene({0, 0}).y()))
                first = surface;
        }
        QVERIFY2(first, "no card on screen");

        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const qreal y = first->mapToScene({0, 0}).y() + radius + 1;
        const QColor card = f.colour("cardColor");
        const QColor background = f.colour("pageBackground");
        const qreal right = size.width() - margin;
        const QList<std::pair<qreal, QColor>> expected = {
            {margin - 3, background}, {margin + 3, card}, {right - 3, card}, {right + 3, background}};
        for (const auto& [x, colour] : expected) {
            const QColor drawn(image.pixel(int(x * ratio), int(y * ratio)));
            QVERIFY2(near(drawn, colour), qPrintable(u"%1 at (%2, %3) where %4 belongs (margin %5)"_qs.arg(drawn.name())
                                                         .arg(x).arg(y).arg(colour.name()).arg(margin)));
        }
    }

    // Each kind of control, drawn with the pane's colours on a card of a page and in a sheet,
    // enabled beside the same control disabled: the two differ in a part a person sees.
    void controlsLookDisabledWhenTheyTakeNoInput_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<bool>("inSheet");
        const QList<std::pair<const char*, QByteArray>> controls = {
            {"switch off", "FormSwitch { }"},
            {"switch on", "FormSwitch { checked: true }"},
            {"picker", "ComboBox { model: [\"Allow\", \"Deny\"] }"},
            {"pane picker", "FormComboBox { model: [\"Allow\", \"Deny\"] }"},
            {"text field", "TextField { text: \"15\"; implicitWidth: 80 }"},
            {"button", "TextButton { text: \"Options\" }"},
            {"radio", "RadioButton { text: \"Limited Access\"; checked: true }"},
        };
        for (const auto& [name, control] : controls) {
            QTest::newRow(name) << control << false;
            QTest::newRow(QByteArray(name) + " in a sheet") << control << true;
        }
    }
    void controlsLookDisabledWhenTheyTakeNoInput()
    {
        QFETCH(QByteArray, control);
        QFETCH(bool, inSheet);
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));

        const QByteArray pair = "Rectangle { color: Theme.cardColor; implicitWidth: row.implicitWidth + 40; "
                                "implicitHeight: row.implicitHeight + 40; "
                                "Row { id: row; x: 20; y: 20; spacing: 20; "
                                + QByteArray(control).replace("{", "{ objectName: \"usable\";") + " "
                                + QByteArray(control).replace("{", "{ objectName: \"locked\"; enabled: false;")
                                + " } }";
        const QByteArray qml = "import QtQuick\nimport QtQuick.Controls\nimport Sentiva\n"
                               + (inSheet ? "Sheet { contentItem: " + pair + " }"
                                          : QByteArray(pair).replace("Rectangle {", "Rectangle { z: 100; x: 40; y: 80;"));
        QQmlComponent component(f.view.engine());
        component.setData(qml, QUrl(u"qrc:/qt/qml/Sentiva/Gallery.qml"_qs));
        // Made on the list, as the pane makes its sheets.
        std::unique_ptr<QObject> made(component.beginCreate(qmlContext(f.view.root())));
        QVERIFY2(made, qPrintable(component.errorString()));
        if (auto* item = qobject_cast<QQuickItem*>(made.get()))
            item->setParentItem(f.view.root());
        else
            made->setProperty("parent", QVariant::fromValue(f.view.root()));
        component.completeCreate();
        if (inSheet) {
            QMetaObject::invokeMethod(made.get(), "open");
            QTRY_VERIFY(made->property("opened").toBool());
        }

        QQuickItem* usable = nullptr;
        QQuickItem* locked = nullptr;
        QTRY_VERIFY((usable = f.view.find(u"usable"_qs)) && (locked = f.view.find(u"locked"_qs)));
        QCOMPARE(locked->size(), usable->size());
        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QImage a = region(image, usable, ratio);
        const QImage b = region(image, locked, ratio);
        QCOMPARE(a.size(), b.size());
        int differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p(a.pixel(x, y));
                const QColor q(b.pixel(x, y));
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) >= 40)
                    ++differing;
            }
        }
        QVERIFY2(differing >= 20, qPrintable(u"%1 of %2 pixels differ"_qs.arg(differing).arg(a.width() * a.height())));
    }

    // A switch, on or off, usable or not, stands out from its card (3:1); the knob of a usable
    // one from its track.
    void switchesStandOutFromTheCard_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("off") << false << true;
        QTest::newRow("on") << true << true;
        QTest::newRow("off, disabled") << false << false;
        QTest::newRow("on, disabled") << true << false;
    }
    void switchesStandOutFromTheCard()
    {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));

        const std::unique_ptr<QQuickItem> card =
            f.cardHolding(120, 60, "FormSwitch { objectName: \"galleryswitch\"; x: 30; y: 20 }");
        QVERIFY(card);
        auto* control = f.view.find(u"galleryswitch"_qs);
        control->setProperty("checked", checked);
        control->setEnabled(enabled);
        auto* track = control->property("indicator").value<QQuickItem*>();
        QVERIFY(track);

        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const auto pixel = [&](QPointF scene) { return QColor(image.pixel(int(scene.x() * ratio), int(scene.y() * ratio))); };
        const QColor cardFace = pixel(card->mapToScene({5, 5}));
        // The track's top edge, halfway along (outline or face, whichever stands out more).
        const QPointF top = track->mapToScene({track->width() / 2, 0.5});
        const double edge = std::max(contrast(pixel(top), cardFace), contrast(pixel(top + QPointF(0, 1)), cardFace));
        QVERIFY2(edge >= 3.0, qPrintable(u"track %1 on card %2: %3:1"_qs.arg(pixel(top).name(), cardFace.name()).arg(edge)));
        if (enabled) {
            const QPointF knob = track->mapToScene({checked ? track->width() - track->height() / 2 : track->height() / 2,
                                                    track->height() / 2});
            const QPointF face = track->mapToScene({checked ? 3.0 : track->width() - 3.0, track->height() / 2});
            QVERIFY2(contrast(pixel(knob), pixel(face)) >= 3.0,
                     qPrintable(u"knob %1 on track %2"_qs.arg(pixel(knob).name(), pixel(face).name())));
        }
    }

    // A blocked contact's initials can be read on their circle (4.5:1).
    void contactInitialsAreReadable()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));
        const std::unique_ptr<QQuickItem> card = f.cardHolding(
            80, 60, "ContactAvatarView { objectName: \"galleryavatar\"; x: 20; y: 20; hasContact: true; monogram: \"MW\" }");
        QVERIFY(card);
        QQuickItem* avatar = f.view.find(u"galleryavatar"_qs);
        QVERIFY(avatar);

        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QImage drawn = region(image, avatar, ratio);
        const QColor face(drawn.pixel(drawn.width() / 2, 1));
        double best = 1.0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                best = std::max(best, contrast(QColor(drawn.pixel(x, y)), face));
        }
        QVERIFY2(best >= 4.5, qPrintable(u"initials at %1:1 on %2"_qs.arg(best).arg(face.name())));
    }

    // A Markdown link on the main list is drawn in the pane's link colour, never the default blue.
    void linksDrawInThePaneLinkColour()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));
        QQuickItem* link = f.view.find(u"SecurityHelpLink"_qs);
        QVERIFY(link && shownOnScreen(link));
        // Scrolled into view, as a person scrolls to the foot of the list.
        for (QQuickItem* item = link->parentItem(); item; item = item->parentItem()) {
            if (item->inherits("QQuickFlickable")) {
                const qreal bottom = item->property("contentHeight").toReal() - item->height();
                item->setProperty("contentY", std::max<qreal>(0, bottom));
            }
        }
        const QImage image = grab(f.view.window());
        const QImage drawn = region(image, link, f.view.window()->effectiveDevicePixelRatio());
        QVERIFY(!drawn.isNull());
        const QColor expected = f.colour("link");
        int inLinkColour = 0;
        int blue = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor p(drawn.pixel(x, y));
                if (std::abs(p.red() - expected.red()) + std::abs(p.green() - expected.green())
                        + std::abs(p.blue() - expected.blue()) <= 40)
                    ++inLinkColour;
                if (p.blue() > p.red() + 100 && p.blue() > p.green() + 100)
                    ++blue;
            }
        }
        QVERIFY2(inLinkColour >= 20 && blue == 0,
                 qPrintable(u"%1 pixels in the link colour, %2 blue"_qs.arg(inLinkColour).arg(blue)));
    }

    // The Bastra Mode page's "Learn more…" is reached with Tab and followed with Space.
    void bastraModeLinkFollowsTheKeyboard()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"BastraMode"_qs, true));
        QQuickItem* link = f.view.find(u"BastraModeLearnMore"_qs);
        QVERIFY(link && shownOnScreen(link));
        QQuickWindow* window = f.view.window();
        window->requestActivate();
        for (int presses = 0; presses < 40 && !link->hasActiveFocus(); ++presses)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY2(link->hasActiveFocus(), "Tab never reaches the link");
        const qsizetype before = Platform::actions().recorded().size();
        QTest::keyClick(window, Qt::Key_Space);
        const QStringList after = Platform::actions().recorded().mid(before);
        QVERIFY2(after.join(u'\n').contains(u"http"_qs), qPrintable(after.join(u'\n')));
    }

    // With nothing selected a list's "−" is drawn faded, unlike the usable "+" beside it: it
    // looks as it works, in a list and in a tree.
    void disabledRemoveButtonLooksDisabled_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("addName");
        QTest::addColumn<QString>("removeName");
        QTest::newRow("apps") << u"Privacy_Accessibility"_qs << u"addButton"_qs << u"removeButton"_qs;
        QTest::newRow("files tree") << u"Privacy_FilesAndFolders"_qs << QString() << u"removeButton"_qs;
    }
    void disabledRemoveButtonLooksDisabled()
    {
        QFETCH(QString, key);
        QFETCH(QString, addName);
        QFETCH(QString, removeName);
        Pane& f = *pane;
        QVERIFY(f.reveal(key, true));
        QQuickItem* add = nullptr;
        QQuickItem* remove = nullptr;
        QTRY_VERIFY((remove = f.view.find(removeName)) && shownOnScreen(remove));
        QVERIFY(!remove->isEnabled());
        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        // The contrast of a button's glyph against the face around it.
        const auto inkContrast = [&](const QQuickItem* button) {
            const QImage drawn = region(image, button, ratio);
            const QColor face(drawn.pixel(1, 1));
            double best = 1.0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    best = std::max(best, contrast(QColor(drawn.pixel(x, y)), face));
            }
            return best;
        };
        const double locked = inkContrast(remove);
        // Faded: well under the 4.5:1 of a usable title.
        QVERIFY2(locked < 3.0, qPrintable(u"\u2212 at %1:1"_qs.arg(locked)));
        if (!addName.isEmpty()) {
            QVERIFY((add = f.view.find(addName)) && add->isEnabled());
            const double usable = inkContrast(add);
            QVERIFY2(usable >= 4.5, qPrintable(u"+ at %1:1"_qs.arg(usable)));
        }
    }

    // The System Services sheet's rows are drawn as every list's rows: one card, a line between
    // two rows.
    void systemServicesRowsHaveTheListLook()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Privacy_LocationServices"_qs, true));
        QQuickItem* details = nullptr;
        QTRY_VERIFY((details = f.view.find(u"SystemServicesDetailsButton"_qs)) && details->isEnabled()
                    && shownOnScreen(details));
        QmlTestView::click(details);
        const auto close = qScopeGuard([&] {
            if (QQuickItem* done = f.view.find(u"SystemServicesDone"_qs))
                QmlTestView::click(done);
        });
        QQuickItem* list = nullptr;
        QTRY_VERIFY((list = f.view.find(u"SystemServicesList"_qs)) && list->property("count").toInt() >= 2);
        auto* rows = list->property("contentItem").value<QQuickItem*>();
                QList<QQuickItem*> delegates;
        for (QQuickItem* child : rows->childItems()) {
            if (child->property("item").isValid())
                delegates.append(child);
        }
        std::sort(delegates.begin(), delegates.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        QVERIFY(QTest::qWaitFor([&] {
            const QList<QQuickItem*> popups = shownPopups(f.view.window());
            return !popups.isEmpty() && popups.first()->opacity() == 1.0 && popups.first()->scale() == 1.0;
        }));
        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QColor line = f.colour("separator");
        // Halfway along the top edge of the second row: the line between the first two.
        const QPointF at = delegates.at(1)->mapToScene({delegates.at(1)->width() / 2, 0.5});
        const QColor drawn(image.pixel(int(at.x() * ratio), int(at.y() * ratio)));
        QVERIFY2(near(drawn, line), qPrintable(u"%1 between two rows where %2 belongs"_qs.arg(drawn.name(), line.name())));
        for (QQuickItem* row : std::as_const(delegates))
            QVERIFY2(QString::fromLatin1(row->metaObject()->className()).startsWith(u"CardRow"_qs), qPrintable(describe(row)));
    }

    // An empty list says so in the pane's one wording.
    void emptyListsShareOneWording()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Privacy_Sarvine"_qs, true));
        QQuickItem* empty = nullptr;
        QTRY_VERIFY((empty = f.view.find(u"emptyAppList"_qs)) && shownOnScreen(empty));
        const QString text = empty->property("text").toString();
        QVERIFY2(QRegularExpression(u"^No app has asked to .+ yet\\.$"_qs).match(text).hasMatch(), qPrintable(text));
    }

    // In a window 480 px wide every sheet stands inside the window with a page margin to spare,
    // in the pane's one frame: the Advanced sheet and the options sheets of the calendar and
    // photos lists, opened as a person opens them.
    void sheetsStayInsideANarrowWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Advanced") << u"Advanced"_qs;
        QTest::newRow("calendar options") << u"Privacy_Calendars"_qs;
        QTest::newRow("photos options") << u"Privacy_Photos"_qs;
    }
    void sheetsStayInsideANarrowWindow()
    {
        QFETCH(QString, key);
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));
        const QSize wide = f.view.window()->size();
        f.view.window()->resize(480, 600);
        f.view.root()->setSize(QSizeF(480, 600));
        const auto restore = qScopeGuard([&] {
            f.model->setShowAdvancedSheet(false);
            f.view.window()->resize(wide);
            f.view.root()->setSize(QSizeF(wide));
        });

        const bool advanced = key == u"Advanced"_qs;
        QVERIFY(f.reveal(key, !advanced));
        if (!advanced) {
            QQuickItem* button = nullptr;
            for (QQuickItem* candidate : f.view.findAll(u"detailsButton"_qs)) {
                if (shownOnScreen(candidate) && candidate->isEnabled()) {
                    button = candidate;
                    break;
                }
            }
            QVERIFY2(button, "no options button to press");
            QmlTestView::click(button);
        }
        QList<QQuickItem*> popups;
        QTRY_VERIFY(!(popups = shownPopups(f.view.window())).isEmpty());
        QQuickItem* popup = popups.first();
        QTRY_VERIFY(popup->opacity() == 1.0 && popup->scale() == 1.0);

        const qreal margin = f.metric("pageMargin");
        const QRectF frame = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        QVERIFY2(frame.left() >= margin - 0.5 && frame.right() <= 480 - margin + 0.5,
                 qPrintable(u"the sheet spans %1 to %2"_qs.arg(frame.left()).arg(frame.right())));
        const auto* background = popup->property("background").value<QQuickItem*>();
        QVERIFY(background);
        QCOMPARE(background->property("radius").toReal(), f.metric("dialogRadius"));
        QCOMPARE(background->property("color").value<QColor>(), f.colour("dialogColor"));
        // Nothing in the sheet reaches past its frame.
        QList<QQuickItem*> shown;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (!child->isVisible() || child->opacity() == 0.0 || child->width() <= 0)
                    continue;
                if (child->inherits("QQuickControl") || child->inherits("QQuickText"))
                    shown.append(child);
                collect(child);
            }
        };
        collect(popup);
        for (const QQuickItem* item : std::as_const(shown)) {
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(rect.right() <= frame.right() + 0.5,
                     qPrintable(describe(item) + u" ends at %1, the sheet at %2"_qs.arg(rect.right()).arg(frame.right())));
        }
    }

private:
    std::unique_ptr<Pane> pane;
};

QTEST_MAIN(TestPaneGallery)
#include "tst_PaneGallery.moc"
