// The platform's ad-information sheet, opened from the Advertising page as a person opens it
// ("Show Ad Details…"), in a window of 720 × 820 and one of 480 × 600: a sheet of the pane's
// window, centred over it a page margin in from its edges or more; drawn in the look (the sheet's
// face, a bold title, DovraOS's words, Done framed in the accent as the default button), read
// from the drawn sheet; Done, Return and Escape close it, each press after shows a new one, and
// it goes with its page.

#include "PaneGallery.h"

#include "Platform/Simulated/SimulatedAdTracking.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>

using Gallery::near;

namespace {

// The sheet up over the pane, if one is.
QQuickWindow* shownSheet()
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == u"AdTransparencySheet"_qs && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

QQuickItem* named(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = named(child, name))
            return found;
    return nullptr;
}

} // namespace

class TestAdInformationSheet : public QObject {
    Q_OBJECT

private slots:
    void aSheetOverThePaneInTheLook_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720x820") << QSize(720, 820);
        QTest::newRow("480x600") << QSize(480, 600);
    }
    void aSheetOverThePaneInTheLook()
    {
        QFETCH(QSize, size);
        DemoPane f({.size = size});
        QVERIFY(f.revealShowing(u"Privacy_Advertising"_qs, u"AdvertisingViewAdInformationButton"_qs));
        QQuickItem* button = f.onScreen(u"AdvertisingViewAdInformationButton"_qs);
        QVERIFY(f.scrollTo(button));
        const int made = f.machine.platform().adTracking().controllersMade();

        // Closed by its Done button, by Return, by Escape: each press makes the sheet anew.
        for (const int closing : {0, int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            QmlTestView::click(button);
            QPointer<QQuickWindow> sheet;
            QTRY_VERIFY((sheet = shownSheet()));
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            // The window takes the size of the sheet it draws, buttons and all.
            QQuickItem* sheetFrame = named(sheet->contentItem(), u"AdTransparencySheetFrame"_qs);
            QVERIFY(sheetFrame);
            QTRY_COMPARE(sheet->size(), sheetFrame->size().toSize());
            // Centred over the pane's window (a window moves a moment after it is asked to).
            const QRect pane = f.window()->geometry();
            QTRY_VERIFY(std::abs(sheet->geometry().center().x() - pane.center().x()) <= 1
                        && std::abs(sheet->geometry().center().y() - pane.center().y()) <= 1);
            QCOMPARE(sheet->transientParent(), f.window());
            QCOMPARE(sheet->modality(), Qt::WindowModal);

            const QRect placed = sheet->geometry();
            const int margin = int(f.metric("pageMargin"));
            QVERIFY2(placed.left() >= pane.left() + margin && placed.right() <= pane.right() - margin
                         && placed.top() >= pane.top() && placed.bottom() <= pane.bottom(),
                     qPrintable(u"the sheet stands at %1,%2 %3×%4 over a window of %5×%6"_qs.arg(placed.x() - pane.x())
                                    .arg(placed.y() - pane.y()).arg(placed.width()).arg(placed.height())
                                    .arg(pane.width()).arg(pane.height())));

            QQuickItem* title = named(sheet->contentItem(), u"AdTransparencySheetTitle"_qs);
            QQuickItem* message = named(sheet->contentItem(), u"AdTransparencySheetMessage"_qs);
            QQuickItem* done = named(sheet->contentItem(), u"AdTransparencySheetDone"_qs);
            QVERIFY(title && message && done);
            QCOMPARE(title->property("text").toString(), u"Ad Information"_qs);
            QVERIFY(title->property("font").value<QFont>().bold());
            QVERIFY(message->property("text").toString().contains(u"DovraOS"_qs));
            QCOMPARE(done->property("text").toString(), u"Done"_qs);
            QVERIFY(done->hasActiveFocus());

            const QImage drawn = sheet->grabWindow();
            const qreal ratio = sheet->effectiveDevicePixelRatio();
            const QColor face(drawn.pixel(QPoint(3, 3) * ratio));
            QVERIFY2(near(face, f.colour("dialogColor")), qPrintable(u"face "_qs + face.name()));
            const QPointF top = done->mapToScene(QPointF(done->width() / 2, 0.5)) * ratio;
            const QPointF inside = done->mapToScene(QPointF(done->width() / 2, done->height() - 4)) * ratio;
            const QColor frame(drawn.pixel(top.toPoint()));
            const QColor doneFace(drawn.pixel(inside.toPoint()));
            QVERIFY2(near(frame, f.colour("accent"), 12) && near(doneFace, f.colour("buttonFace")),
                     qPrintable(u"Done: frame %1, face %2"_qs.arg(frame.name(), doneFace.name())));

            if (closing == 0)
                QmlTestView::click(done);
            else
                QTest::keyClick(sheet, Qt::Key(closing));
            QTRY_VERIFY(!sheet || !sheet->isVisible());
        }
        QCOMPARE(f.machine.platform().adTracking().controllersMade(), made + 3);

        // Up while another pane is revealed: it goes with its page.
        QmlTestView::click(button);
        QTRY_VERIFY(shownSheet());
        QVERIFY(f.revealElsewhere());
        QTRY_VERIFY(!shownSheet());
    }
};

QTEST_MAIN(TestAdInformationSheet)
#include "tst_AdInformationSheet.moc"
