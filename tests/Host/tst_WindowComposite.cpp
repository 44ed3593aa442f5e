// The host's screenshot of what the process shows: every visible window over the pane, drawn as
// the windows stack (a sheet over the window it stands on, a later window over an earlier one),
// whatever draws it: Qt Quick, Widgets, or a window that paints itself (the platform's own).

#include "WindowComposite.h"

#include <QDialog>
#include <QPainter>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QTest>

namespace {

// A window that paints itself in one colour.
class PaintedWindow final : public QRasterWindow {
public:
    explicit PaintedWindow(QColor colour) : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour); }

private:
    QColor m_colour;
};

const QColor kPane(0x80, 0x80, 0x80);
const QColor kQuick(Qt::green);
const QColor kWidgets(Qt::red);
const QColor kPainted(Qt::blue);

} // namespace

class TestWindowComposite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { followWindowStacking(); }

    void windowsAsTheyStack_data()
    {
        QTest::addColumn<bool>("widgetsOverQuick");
        QTest::newRow("a Widgets dialog over a Qt Quick sheet") << true;
        QTest::newRow("a Qt Quick sheet over a Widgets dialog") << false;
    }
    // The pane, a sheet over it, a second sheet over that one, and over the second a window that
    // paints itself, each overlapping the one under it: where two overlap, the upper one shows.
    void windowsAsTheyStack()
    {
        QFETCH(bool, widgetsOverQuick);
        QQuickWindow pane;
        pane.setColor(kPane);
        pane.setGeometry(100, 100, 400, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        QQuickWindow quick;
        quick.setColor(kQuick);
        QDialog dialog;
        QPalette palette = dialog.palette();
        palette.setColor(QPalette::Window, kWidgets);
        dialog.setPalette(palette);
        dialog.winId();
        PaintedWindow painted(kPainted);

        // The first sheet stands at (50, 50) of the pane, the second at (150, 80), the painted
        // window at (250, 120): each 200×100 but the last, 100×100.
        QWindow* first = widgetsOverQuick ? static_cast<QWindow*>(&quick) : dialog.windowHandle();
        QWindow* second = widgetsOverQuick ? dialog.windowHandle() : static_cast<QWindow*>(&quick);
        const auto show = [](QWindow* window, QWindow* over, QRect geometry, QDialog* widget) {
            window->setTransientParent(over);
            if (widget) {
                widget->setGeometry(geometry);
                widget->show();
            } else {
                window->setGeometry(geometry);
                window->show();
            }
            return QTest::qWaitForWindowExposed(window);
        };
        QVERIFY(show(first, &pane, QRect(150, 150, 200, 100), widgetsOverQuick ? nullptr : &dialog));
        QVERIFY(show(second, first, QRect(250, 180, 200, 100), widgetsOverQuick ? &dialog : nullptr));
        QVERIFY(show(&painted, second, QRect(350, 220, 100, 100), nullptr));

        const QImage picture = composeWindows(&pane);
        QCOMPARE(picture.size(), QSize(400, 300));
        const QColor firstColour = widgetsOverQuick ? kQuick : kWidgets;
        const QColor secondColour = widgetsOverQuick ? kWidgets : kQuick;
        const struct {
            QPoint at;
            QColor colour;
            const char* what;
        } expected[] = {
            {{10, 10}, kPane, "the pane alone"},
            {{70, 70}, firstColour, "the first sheet alone"},
            {{170, 90}, secondColour, "the second sheet over the first"},
            {{270, 130}, kPainted, "the painted window over the second sheet"},
            {{300, 200}, kPainted, "the painted window alone"},
        };
        for (const auto& point : expected)
            QVERIFY2(QColor(picture.pixel(point.at)) == point.colour,
                     qPrintable(u"%1: %2, not %3"_qs.arg(QString::fromLatin1(point.what),
                                                          QColor(picture.pixel(point.at)).name(), point.colour.name())));
    }
};

QTEST_MAIN(TestWindowComposite)
#include "tst_WindowComposite.moc"
