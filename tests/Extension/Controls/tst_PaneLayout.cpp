// The pane's layout as drawn, read from the rendered window of the pane on the demo machine: one
// room between the cards of the main list and of a page, one inset for every page's summary, a
// titled switch at the end of its title, one size for the icons of every list of apps, the
// buttons of an alert with a title alone as close under it as under a message, and the pane's
// own field and radio button beside its picker.

#include "PaneGallery.h"
#include "TestAppSources.h"

#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>

using namespace Gallery;

namespace {

// Scrolls the view that holds the item until the item stands near the top of the window.
void scrollTo(QQuickItem* item)
{
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        const qreal y = view->mapFromItem(item, {0, 0}).y() + view->property("contentY").toReal();
        const qreal bottom = std::max<qreal>(0, view->property("contentHeight").toReal() - view->height());
        view->setProperty("contentY", std::clamp<qreal>(y - 100, 0, bottom));
        return;
    }
}

// The first of the items with one of these names that is on screen.
QQuickItem* shownNamed(const QmlTestView& view, const QStringList& names)
{
    for (const QString& name : names) {
        for (QQuickItem* item : view.findAll(name)) {
            if (shownOnScreen(item))
                return item;
        }
    }
    return nullptr;
}

// The leftmost column of the item's part of the image with ink on it (a pixel far from the
// colour at its top left), in the window's coordinates; -1 when there is none.
qreal leftmostInk(const QImage& image, const QQuickItem* item, qreal ratio)
{
    const QImage drawn = region(image, item, ratio);
    const QColor ground(drawn.pixel(0, 0));
    for (int x = 0; x < drawn.width(); ++x) {
        for (int y = 0; y < drawn.height(); ++y) {
            const QColor p(drawn.pixel(x, y));
            if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) + std::abs(p.blue() - ground.blue()) > 90)
                return item->mapToScene({0, 0}).x() + x / ratio;
        }
    }
    return -1;
}

// Presses the first usable options button of the page and waits for its sheet to stand.
bool openOptions(Pane& f)
{
    for (QQuickItem* button : f.view.findAll(u"detailsButton"_qs)) {
        if (shownOnScreen(button) && button->isEnabled()) {
            QmlTestView::click(button);
            return QTest::qWaitFor([&] {
                const QList<QQuickItem*> popups = shownPopups(f.view.window());
                return !popups.isEmpty() && popups.first()->opacity() == 1.0 && popups.first()->scale() == 1.0;
            });
        }
    }
    return false;
}

} // namespace

class TestPaneLayout : public QObject {
    Q_OBJECT

private slots:
    // One pane for every case, as the gallery has.
    void initTestCase() { QVERIFY((pane = std::make_unique<Pane>())->theme); }
    void cleanupTestCase() { pane.reset(); }

    // A card stands a section's room below the card above it, wide or narrow: the security rows'
    // card on the main list, as every card of the list does, and the processor trace's card under
    // the developer tools' list.
    void cardsStandOneSpacingApart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("opensPage");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
            const QByteArray at = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow("main list, " + at) << u"Security"_qs << false << u"SecurityItemsSection"_qs << size;
            QTest::newRow("developer tools, " + at) << u"Privacy_DevTools"_qs << true << u"ProcessorTraceView"_qs << size;
        }
    }
    void cardsStandOneSpacingApart()
    {
        QFETCH(QString, key);
        QFETCH(bool, opensPage);
        QFETCH(QString, card);
        QFETCH(QSize, size);
        Pane& f = *pane;
        QVERIFY(f.reveal(key, opensPage));
        const QSize before = f.view.window()->size();
        f.resize(size);
        const auto restore = qScopeGuard([&] { f.resize(before); });
        QQuickItem* rows = nullptr;
        QTRY_VERIFY((rows = shownNamed(f.view, {card})));
        QQuickTest::qWaitForPolish(f.view.window());
        scrollTo(rows);

        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QPointF top = rows->mapToScene({rows->width() / 2, 0}) * ratio;
        const int x = int(top.x());
        const int y = int(std::round(top.y()));
        QVERIFY2(near(QColor(image.pixel(x, y + 1)), f.colour("cardColor")), qPrintable(u"no card where %1 stands"_qs.arg(card)));
        int gap = 0;
        while (y - 1 - gap >= 0 && near(QColor(image.pixel(x, y - 1 - gap)), f.colour("pageBackground")))
            ++gap;
        QCOMPARE(gap / ratio, f.metric("sectionSpacing"));
    }

    // Every page's summary starts where the section headers do: the page margin and the header's
    // inset, read from the drawn words.
    void pageSummariesShareOneInset_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key : {"Camera", "Microphone", "FilesAndFolders", "Automation", "Media", "Accessibility",
                                "Calendars", "Photos", "AllFiles", "DevTools", "ScreenCapture", "Pasteboard"})
            QTest::newRow(key) << u"Privacy_"_qs + QString::fromLatin1(key);
    }
    void pageSummariesShareOneInset()
    {
        QFETCH(QString, key);
        Pane& f = *pane;
        QVERIFY(f.reveal(key, true));
        QQuickItem* summary = nullptr;
        QTRY_VERIFY((summary = shownNamed(f.view, {u"summary"_qs, u"sectionSummary"_qs})));
        const qreal inset = f.sideMargin() + f.metric("headerInset");
        QCOMPARE(summary->mapToScene({summary->property("leftPadding").toReal(), 0}).x(), inset);
        const qreal ink = leftmostInk(grab(f.view.window()), summary, f.view.window()->effectiveDevicePixelRatio());
        QVERIFY2(ink >= inset - 0.5 && ink <= inset + 3, qPrintable(u"the words start at %1, the inset is %2"_qs.arg(ink).arg(inset)));
    }

    // A switch with a title stands at the end of it, as a row's switch stands after its words: in
    // the System Services sheet and in the photos options sheet, as a person opens them.
    void titledSwitchesStandAfterTheirTitle_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("menu-bar symbol") << u"Privacy_LocationServices"_qs << u"System_Services_LocMenu_Toggle"_qs;
        QTest::newRow("photos picker") << u"Privacy_Photos"_qs << u"includeLocation"_qs;
    }
    void titledSwitchesStandAfterTheirTitle()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        Pane& f = *pane;
        QVERIFY(f.reveal(key, true));
        const auto close = qScopeGuard([&] {
            for (const QString& done : {u"SystemServicesDone"_qs, u"doneButton"_qs}) {
                if (QQuickItem* button = shownNamed(f.view, {done}))
                    QmlTestView::click(button);
            }
        });
        if (name.startsWith(u"System"_qs)) {
            QQuickItem* details = nullptr;
            QTRY_VERIFY((details = f.view.find(u"SystemServicesDetailsButton"_qs)) && details->isEnabled()
                        && shownOnScreen(details));
            QmlTestView::click(details);
        } else {
            QVERIFY2(openOptions(f), "no options sheet");
        }
        QQuickItem* control = nullptr;
        QTRY_VERIFY((control = shownNamed(f.view, {name})));
        QTRY_VERIFY(shownPopups(f.view.window()).first()->opacity() == 1.0);
        auto* track = control->property("indicator").value<QQuickItem*>();
        auto* title = control->property("contentItem").value<QQuickItem*>();
        QVERIFY(track && title);

        // The track ends where the control does, at the end of the sheet's column; the words
        // start where the control does.
        const QRectF shown = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        const QRectF mark = track->mapRectToScene(QRectF(0, 0, track->width(), track->height()));
        QCOMPARE(mark.right(), shown.right());
        QCOMPARE(title->mapToScene({0, 0}).x(), shown.left());
        const QRectF column = control->parentItem()->mapRectToScene(
            QRectF(0, 0, control->parentItem()->width(), control->parentItem()->height()));
        QCOMPARE(shown.right(), column.right());
        // As drawn: the track at the right end (its top edge, above the knob), the words' ground
        // at the left.
        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const auto pixel = [&](QPointF at) { return QColor(image.pixel((at * ratio).toPoint())); };
        const QColor face = pixel({mark.center().x(), mark.top() + 1});
        const QColor ground = pixel({shown.left() + 1, shown.top() + 1});
        QVERIFY2(contrast(face, ground) >= 2.0, qPrintable(u"%1 on %2"_qs.arg(face.name(), ground.name())));
    }

    // The apps of every list, a tree's too, are drawn at one icon size.
    void appIconsHaveOneSize_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key : {"FilesAndFolders", "Automation", "Accessibility", "Camera", "Photos"})
            QTest::newRow(key) << u"Privacy_"_qs + QString::fromLatin1(key);
    }
    void appIconsHaveOneSize()
    {
        QFETCH(QString, key);
        Pane& f = *pane;
        QVERIFY(f.reveal(key, true));
        QList<QQuickItem*> icons;
        QTRY_VERIFY(!(icons = f.view.findAll(u"appIcon"_qs)).isEmpty());
        const qreal size = f.metric("rowIconSize");
        for (const QQuickItem* icon : std::as_const(icons)) {
            if (!shownOnScreen(icon))
                continue;
            QVERIFY2(icon->width() == size && icon->height() == size,
                     qPrintable(u"%1×%2: "_qs.arg(icon->width()).arg(icon->height()) + describe(icon)));
        }
    }

    // An alert with a title and no message (the processor trace's restart) keeps no room for a
    // message: its buttons stand as far under the title's words as an alert's buttons stand under
    // its message's (the pairing's), as the alerts are laid out on screen.
    void anAlertWithATitleAloneClosesUp()
    {
        Pane& f = *pane;
        TestAppSources::addAdministrator(f.machine);
        f.machine.platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, true);
        const auto restore = qScopeGuard(
            [&] { f.machine.platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, false); });
        QVERIFY(f.reveal(u"Security"_qs, false));
        QVERIFY(f.reveal(u"Privacy_DevTools"_qs, true));

        // The room between the last words above the alert's button (those of its message, else
        // of its title) and the button's frame, once the alert stands.
        const auto roomAbove = [&](const QString& alertName, const QString& buttonName) -> qreal {
            auto* alert = f.view.root()->findChild<QObject*>(alertName);
            QQuickItem* button = nullptr;
            if (!alert || !QTest::qWaitFor([&] {
                    button = shownNamed(f.view, {buttonName});
                    return button && alert->property("opened").toBool();
                }, 30000))  // an administrator's password is checked first, slowly by design
                return -1;
            QQuickTest::qWaitForPolish(f.view.window());
            auto* words = alert->property("contentItem").value<QQuickItem*>();
            if (!words || !words->isVisible())
                words = alert->property("header").value<QQuickItem*>();
            const qreal wordsEnd = words->mapToScene({0, words->height() - words->property("bottomPadding").toReal()}).y();
            return button->mapToScene({0, 0}).y() - wordsEnd;
        };

        QQuickItem* pair = nullptr;
        // Drawn under the pointer only, there all the same.
        QTRY_VERIFY((pair = f.view.find(u"Pairable Dovra 1_Pair"_qs)) && pair->isVisible());
        scrollTo(pair);
        QmlTestView::click(pair);
        const qreal underMessage = roomAbove(u"PairAlert"_qs, u"PairAlertConfirm"_qs);
        QVERIFY2(underMessage > 0, "the pairing's alert did not show");
        f.click(u"PairAlertCancel"_qs);
        QTRY_COMPARE(shownPopups(f.view.window()).size(), 0);

        QQuickItem* trace = nullptr;
        QTRY_VERIFY((trace = shownNamed(f.view, {u"ProcessorTrace_Toggle"_qs})));
        scrollTo(trace);
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, TestAppSources::kAdminPassword);
        QmlTestView::click(trace);
        const qreal underTitle = roomAbove(u"ProcessorTraceRestartAlert"_qs, u"ProcessorTraceRestartAlertConfirm"_qs);
        f.click(u"ProcessorTraceRestartAlertCancel"_qs);
        QTRY_COMPARE(shownPopups(f.view.window()).size(), 0);
        QVERIFY2(underTitle > 0 && std::abs(underTitle - underMessage) < 0.5,
                 qPrintable(u"%1 px under the title alone, %2 px under a message"_qs.arg(underTitle).arg(underMessage)));
    }

    // The pane's text field has the picker's rounded frame and height beside it; its radio button
    // is drawn in the accent colour when chosen, as a switch that is on is.
    void fieldAndRadioTakeThePaneLook()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Security"_qs, false));
        const std::unique_ptr<QQuickItem> card = f.cardHolding(
            520, 80,
            "Row { x: 20; y: 20; spacing: 20; "
            "FormComboBox { objectName: \"galleryPicker\"; model: [\"Allow\"] } "
            "FormTextField { objectName: \"galleryField\"; text: \"15\"; implicitWidth: Theme.minutesFieldWidth } "
            "FormRadioButton { objectName: \"galleryRadio\"; text: \"Limited Access\"; checked: true } }");
        QVERIFY(card);
        QQuickItem* picker = f.view.find(u"galleryPicker"_qs);
        QQuickItem* field = f.view.find(u"galleryField"_qs);
        QQuickItem* radio = f.view.find(u"galleryRadio"_qs);
        QVERIFY(picker && field && radio);
        QCOMPARE(field->height(), picker->height());

        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QColor face = f.colour("cardColor");
        for (const QQuickItem* control : {picker, field}) {
            const QImage drawn = region(image, control, ratio);
            // The corner cut round: the card shows there; the frame halfway down the left edge.
            QVERIFY2(near(QColor(drawn.pixel(1, 1)), face), qPrintable(describe(control)));
            const QColor edge(drawn.pixel(0, drawn.height() / 2));
            QVERIFY2(near(edge, f.colour("buttonBorder")), qPrintable(edge.name() + u" on "_qs + describe(control)));
        }
        auto* mark = radio->property("indicator").value<QQuickItem*>();
        QVERIFY(mark);
        const QImage drawn = region(image, mark, ratio);
        const QColor accent = f.colour("accent");
        int inAccent = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                inAccent += near(QColor(drawn.pixel(x, y)), accent) ? 1 : 0;
        }
        QVERIFY2(inAccent >= drawn.width() * drawn.height() / 3,
                 qPrintable(u"%1 of %2 pixels in the accent"_qs.arg(inAccent).arg(drawn.width() * drawn.height())));
    }

private:
    std::unique_ptr<Pane> pane;
};

QTEST_MAIN(TestPaneLayout)
#include "tst_PaneLayout.moc"
