// Where the keyboard's focus goes when a window over a page goes, by the keys alone: back on the
// control that opened it, with its ring drawn (read from the pixels), after a sheet, a page opened
// from a page and the platform's password prompt; and a focused row that the wheel scrolled away
// keeps its place in Tab's order.

#include "MainListRows.h"
#include "RenderedContrast.h"

#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Support/AlertManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

enum class Window { calendarOptions, photosOptions, pageOverPage, passwordPrompt };

// The room around a control that its focus ring takes.
constexpr int kFocusRoom = 6;

QString describe(const QQuickItem* item)
{
    return item ? item->objectName() + u" ("_qs + QString::fromLatin1(item->metaObject()->className()) + u')' : u"nothing"_qs;
}

// Whether the focused control is drawn otherwise than once Tab has taken the focus on: its ring.
bool ringDrawn(const Rows& f, QQuickItem* control)
{
    const QImage focused = renderedRegion(control, kFocusRoom);
    QTest::keyClick(f.window(), Qt::Key_Tab);
    if (f.focused() == control)
        return false;
    const int differing = differingPixels(focused, renderedRegion(control, kFocusRoom));
    return differing >= 20;
}

// Turns the wheel over the list, down, a notch at a time, until `done`.
bool wheelDownUntil(QQuickItem* list, const std::function<bool()>& done)
{
    QQuickWindow* window = list->window();
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    QElapsedTimer clock;
    clock.start();
    return QTest::qWaitFor([&] {
        if (done())
            return true;
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.setTimestamp(ulong(clock.elapsed()));
        QGuiApplication::sendEvent(window, &wheel);
        QTest::qWait(50);
        return false;
    });
}

} // namespace

Q_DECLARE_METATYPE(Window)

class TestFocusReturn : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AlertManager::shared().resetForTesting(); }

    // Each window opened by the keys from a control and left by the keys: the control has the
    // focus again, drawn as a focus that came by the keyboard.
    void focusComesBackWithItsRing_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("row");      // the main list's row of the page
        QTest::addColumn<QString>("control");  // the control on the page that opens the window
        QTest::newRow("calendar options, Escape") << Window::calendarOptions << u"Calendars_Navigator"_qs << u"detailsButton"_qs;
        QTest::newRow("photos options, Return") << Window::photosOptions << u"Photos_Navigator"_qs << u"detailsButton"_qs;
        QTest::newRow("unknown callers' page, Alt+Left")
            << Window::pageOverPage << u"Blocked Contacts_Navigator"_qs << u"blocklist-unknown-contacts"_qs;
        QTest::newRow("password prompt, Escape")
            << Window::passwordPrompt << u"Accessibility_Navigator"_qs << u"Zapshot_Toggle"_qs;
    }
    void focusComesBackWithItsRing()
    {
        QFETCH(Window, window);
        QFETCH(QString, row);
        QFETCH(QString, control);
        Rows f(true, Region::elsewhere, addAdmin);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(row));
        QTRY_VERIFY(f.view.find(control));
        QVERIFY2(f.tabTo(control, 40), qPrintable(describe(f.focused())));
        QQuickItem* opener = f.focused();
        QVERIFY(opener->property("visualFocus").toBool());

        switch (window) {
        case Window::calendarOptions:
        case Window::photosOptions: {
            QTest::keyClick(f.window(), Qt::Key_Space);
            QTRY_VERIFY(!shownSheets(f).isEmpty());
            QTest::keyClick(f.window(), window == Window::calendarOptions ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY(shownSheets(f).isEmpty());
            break;
        }
        case Window::pageOverPage:
            QTest::keyClick(f.window(), Qt::Key_Return);
            QTRY_COMPARE(f.depth(), 3);
            QTest::keyClick(f.window(), Qt::Key_Left, Qt::AltModifier);
            QTRY_COMPARE(f.depth(), 2);
            break;
        case Window::passwordPrompt: {
            auto& prompts = f.machine.platform().prompts();
            QTest::keyClick(f.window(), Qt::Key_Space);
            Simulated::SimulatedPasswordDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = prompts.dialog(f.window())) && dialog->isVisible());
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(!prompts.isShowing(f.window()));
            // The desktop gives the keyboard back to the window the prompt stood over.
            f.window()->requestActivate();
            QTRY_VERIFY(f.window()->isActive());
            break;
        }
        }
        QTRY_COMPARE(f.focused(), opener);
        QVERIFY(opener->property("visualFocus").toBool());
        QVERIFY(ringDrawn(f, opener));
    }

    // A row of a list longer than the window, focused by Tab, then scrolled far out of sight by
    // the wheel (the list lets its row go): Tab and Shift+Tab go on from that row.
    void scrolledAwayRowKeepsItsPlace_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("next");
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << u"Waypoint 01_Toggle"_qs;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << u"Waypoint 03_Toggle"_qs;
    }
    void scrolledAwayRowKeepsItsPlace()
    {
        QFETCH(int, key);
        QFETCH(QString, next);
        Rows f(true, Region::elsewhere, [](Simulated::SimulatedPlatform& p) { addLocationApps(p, 60); }, QSize(800, 600));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(u"Location Services_Navigator"_qs));
        QQuickItem* list = nullptr;
        QTRY_VERIFY((list = f.view.find(u"LocationAppList"_qs)) && list->property("count").toInt() > 60);
        QVERIFY(f.tabTo(u"Waypoint 02_Toggle"_qs));
        const QPointer<QQuickItem> focused = f.focused();

        // Until the list has let the row go.
        QVERIFY(wheelDownUntil(list, [&focused] { return !focused; }));

        QTest::keyClick(f.window(), Qt::Key(key));
        QVERIFY(f.focused());
        QCOMPARE(f.focused()->objectName(), next);
        QVERIFY(f.focused()->property("visualFocus").toBool());
    }

private:
    // The options sheets up over the page.
    static QList<QQuickItem*> shownSheets(const Rows& f)
    {
        QList<QQuickItem*> shown;
        for (QQuickItem* level : f.view.findAll(u"doneButton"_qs)) {
            if (level->isVisible())
                shown.append(level);
        }
        return shown;
    }
};

QTEST_MAIN(TestFocusReturn)
#include "tst_FocusReturn.moc"
