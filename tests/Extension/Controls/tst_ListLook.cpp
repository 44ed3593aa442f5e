// How the rows of lists are drawn, read from the drawn window: a managed row says so in words
// without a mark. Pages are opened as the host reveals them.

#include "PaneGallery.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace Gallery;

class TestListLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pane = std::make_unique<Pane>();
        QVERIFY(pane->theme);
    }
    void cleanupTestCase() { pane.reset(); }

    // A row of an app whose grant a profile made says so under its title in words alone, without
    // the warning mark: on a list's row and on a tree's row, as drawn.
    void managedRowsSayItWithoutAMark_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("profile");  // the grant a profile makes, by dovractl
        QTest::addColumn<QString>("expand");
        QTest::newRow("list row") << u"Privacy_Microphone"_qs << QStringList() << QString();  // the demo's own
        QTest::newRow("tree row") << u"Privacy_Automation"_qs
                                  << QStringList{u"konsa"_qs, u"set"_qs, u"kKonsaServiceOrvaneEvents"_qs, u"com.scribbla.app"_qs,
                                                 u"none"_qs, u"--indirect"_qs, u"com.orvane.Fotalia"_qs, u"--managed"_qs}
                                  << u"Scribbla_Disclosure"_qs;
    }
    void managedRowsSayItWithoutAMark()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, profile);
        QFETCH(QString, expand);
        Pane& f = *pane;
        if (!profile.isEmpty())
            QCOMPARE(f.machine.dovractl(profile), 0);
        QVERIFY(f.reveal(key, true));
        if (!expand.isEmpty()) {
            QQuickItem* disclosure = nullptr;
            QTRY_VERIFY((disclosure = f.view.find(expand)) && shownOnScreen(disclosure));
            QmlTestView::click(disclosure);
        }
        QList<QQuickItem*> notices;
        QTRY_VERIFY(!(notices = shownNotices(f.view)).isEmpty());

        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        for (QQuickItem* words : std::as_const(notices)) {
            // The whole notice, from where its row's title starts to its words' end.
            QQuickItem* notice = words->parentItem();
            const QImage drawn = region(image, notice, ratio);
            int ink = 0;
            int mark = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor p(drawn.pixel(x, y));
                    ink += p.lightness() < 160 ? 1 : 0;
                    mark += p.hsvSaturation() > 120 && p.red() > 150 && p.green() > 100 ? 1 : 0;
                }
            }
            QVERIFY2(ink >= 20, qPrintable(u"the notice's words are not drawn: "_qs + describe(notice)));
            QVERIFY2(mark == 0, qPrintable(u"%1 pixels of a warning mark in "_qs.arg(mark) + describe(notice)));
            QCOMPARE(words->mapToScene({0, 0}).x(), notice->mapToScene({0, 0}).x());
        }
    }

private:
    // The words of every notice of a profile's setting on screen.
    static QList<QQuickItem*> shownNotices(const QmlTestView& view)
    {
        QList<QQuickItem*> shown;
        for (QQuickItem* words : view.findAll(u"managedNoticeText"_qs)) {
            if (shownOnScreen(words) && words->width() > 0)
                shown.append(words);
        }
        return shown;
    }

    std::unique_ptr<Pane> pane;
};

QTEST_MAIN(TestListLook)
#include "tst_ListLook.moc"
