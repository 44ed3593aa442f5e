// How lists, their rows and the sheets of a row are drawn, read from the drawn window: an
// editable list is one card as tall as its rows on every page, closed by its bar; a managed row
// says so in words without a mark; a report's export button and an options sheet keep the look's
// section spacing. Pages are opened as the host reveals them, sheets with the row's button.

#include "PaneGallery.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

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

    // Every editable list, on a page of its own or as a section of another page, is one card as
    // tall as its rows: each row drawn in it with a line between two, and the card ending under
    // its last row (its bar right under the row, where it has one). A tree's card ends so too.
    // Read from the drawn window, down the card's edge and across its rows.
    void listCardsEndUnderTheirLastRow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("changes");  // dovractl konsa commands made first
        QTest::addColumn<QList<int>>("rows");      // the rows each card draws, top to bottom
        QTest::addColumn<QList<bool>>("bars");     // whether each card ends with its bar
        QTest::newRow("Accessibility") << u"Privacy_Accessibility"_qs << QStringList() << QList<int>{4} << QList<bool>{true};
        QTest::newRow("Full Disk Access") << u"Privacy_AllFiles"_qs << QStringList() << QList<int>{2} << QList<bool>{true};
        // The contact, then the row that leads to the unknown callers.
        QTest::newRow("Blocked Contacts") << u"Privacy_Blocklist"_qs << QStringList() << QList<int>{2} << QList<bool>{true};
        // More developer tools than a short list's room: the page scrolls, not the list.
        QStringList tools;
        for (const char* app : {"com.chatterly.desktop", "com.framewise.editor", "com.ledgerly.finance", "com.scribbla.app"})
            tools.append(u"set kKonsaServiceDeveloperTool "_qs + QString::fromLatin1(app) + u" full"_qs);
        QTest::newRow("Developer Tools") << u"Privacy_DevTools"_qs << tools << QList<int>{6} << QList<bool>{true};
        QStringList recorders;
        for (const char* app : {"com.chatterly.desktop", "com.codelane.ide", "com.framewise.editor", "com.ledgerly.finance",
                                "com.scribbla.app"})
            recorders.append(u"set kKonsaServiceScreenCapture "_qs + QString::fromLatin1(app) + u" full"_qs);
        QTest::newRow("Screen & System Audio Recording") << u"Privacy_ScreenCapture"_qs << recorders << QList<int>{7, 1}
                                                         << QList<bool>{true, true};
        // One app left: its card ends under its one row.
        QTest::newRow("Automation") << u"Privacy_Automation"_qs << QStringList{u"reset kKonsaServiceOrvaneEvents com.codelane.ide"_qs}
                                    << QList<int>{1} << QList<bool>{false};
    }
    void listCardsEndUnderTheirLastRow()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, changes);
        QFETCH(QList<int>, rows);
        QFETCH(QList<bool>, bars);
        Pane& f = *pane;
        for (const QString& change : std::as_const(changes))
            QCOMPARE(f.machine.dovractl(QStringList{u"konsa"_qs} + change.split(u' ')), 0);
        QVERIFY(f.reveal(key, true));
        const qreal margin = f.sideMargin();
        const qreal width = f.view.window()->width() - 2 * margin;
        const QColor card = f.colour("cardColor");
        const QColor line = f.colour("separator");
        const qreal top = f.stack()->mapToScene({0, 0}).y();
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        QImage image;
        const auto pixel = [&](qreal x, int y) { return QColor(image.pixel(int(x * ratio), int(y * ratio))); };
        // The cards down the window, along their edge: [top, bottom] each.
        const auto cardsDrawn = [&] {
            QList<std::pair<int, int>> cards;
            for (int y = int(top); y < int(image.height() / ratio); ++y) {
                const QColor drawn = pixel(margin + 3, y);
                if (!near(drawn, card) && !near(drawn, line))
                    continue;
                if (!cards.isEmpty() && cards.last().second == y - 1)
                    cards.last().second = y;
                else
                    cards.append({y, y});
            }
            return cards;
        };
        // Where a card's bar begins (its line runs the card's whole width, where the lines between
        // rows stand in from its edges), or its end where it has no bar.
        const auto cardEnd = [&](std::pair<int, int> drawn, bool barred) {
            int bar = -1;
            for (int y = drawn.first; barred && y <= drawn.second; ++y)
                bar = near(pixel(margin + 3, y), line) ? y : bar;
            return barred ? bar : drawn.second;
        };
        // The rows a card draws: one more than the lines across its middle.
        const auto rowsDrawn = [&](std::pair<int, int> drawn, int end) {
            const qreal middle = margin + width / 2;
            int lines = 0;
            for (int y = drawn.first; y < end; ++y)
                lines += near(pixel(middle - 40, y), line) && near(pixel(middle, y), line) && near(pixel(middle + 40, y), line);
            return lines + 1;
        };
        // Drawn once the service's records have come.
        QList<std::pair<int, int>> found;
        const auto drawnRows = [&] {
            image = grab(f.view.window());
            found = cardsDrawn();
            QList<int> drawn;
            for (qsizetype i = 0; i < std::min(found.size(), rows.size()); ++i)
                drawn.append(rowsDrawn(found.at(i), cardEnd(found.at(i), bars.at(i))));
            return drawn;
        };
        QTRY_COMPARE_WITH_TIMEOUT(drawnRows(), rows, 10000);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int end = cardEnd(found.at(i), bars.at(i));
            QVERIFY2(end > found.at(i).first, qPrintable(u"card %1 has no bar"_qs.arg(i)));
            // The bar is the card's end.
            QVERIFY2(found.at(i).second - end <= f.metric("accessoryBarHeight"),
                     qPrintable(u"card %1 goes on %2 px under its bar"_qs.arg(i).arg(found.at(i).second - end)));
            // Under the last row's drawing (its icon, words and switch), only the row's own room.
            int under = found.at(i).first;
            for (int y = end - 1; y > found.at(i).first && under == found.at(i).first; --y) {
                for (qreal x = margin + 4; x < margin + width - 4; x += 1) {
                    const QColor p = pixel(x, y);
                    if (!near(p, card) && !near(p, line)) {
                        under = y;
                        break;
                    }
                }
            }
            QVERIFY2(end - under <= 20, qPrintable(u"card %1: %2 px empty under its last row"_qs.arg(i).arg(end - under)));
        }
    }

    // A report's "Export Report…" stands a section's spacing under its card, as drawn.
    void exportStandsASectionUnderItsCard()
    {
        Pane& f = *pane;
        QVERIFY(f.reveal(u"Privacy_OrvaneIntelligenceReport"_qs, true));
        QQuickItem* button = nullptr;
        QTRY_VERIFY((button = f.view.find(u"OrvaneIntelligenceReportExport"_qs)) && shownOnScreen(button));
        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QPointF at = button->mapToScene({button->width() / 2, 0});
        const auto pixel = [&](int y) { return QColor(image.pixel(int(at.x() * ratio), int(y * ratio))); };
        // Up from the button's frame: the page's ground, then the card's face.
        int y = int(at.y()) + 2;
        while (y > 0 && !near(pixel(y), f.colour("pageBackground")))
            --y;
        const int groundEnds = y;
        while (y > 0 && near(pixel(y), f.colour("pageBackground")))
            --y;
        QVERIFY2(near(pixel(y), f.colour("cardColor")), qPrintable(pixel(y).name()));
        QCOMPARE(groundEnds - y, int(f.metric("sectionSpacing")));
    }

    // An app's options sheet is laid out as the look's sections are: its sections a section's
    // spacing apart and, in each, the heading, the rows and the footnote a section's inner
    // spacing apart; Done stands at the sheet's margin from its foot, as drawn. Opened as a
    // person opens it, with the row's options button.
    void optionsSheetsKeepTheSectionLook_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("gaps");  // "UPPER LOWER METRIC": LOWER stands METRIC under UPPER
        QTest::newRow("photos") << u"Privacy_Photos"_qs
                                << QStringList{u"accessHeading accessRows sectionInnerSpacing"_qs,
                                               u"accessRows resetNote sectionInnerSpacing"_qs,
                                               u"accessSection pickerSection sectionSpacing"_qs,
                                               u"pickerHeading pickerRows sectionInnerSpacing"_qs,
                                               u"pickerRows formatNote sectionInnerSpacing"_qs,
                                               u"pickerSection doneButton sectionSpacing"_qs};
        QTest::newRow("calendars") << u"Privacy_Calendars"_qs
                                   << QStringList{u"calendarHeading calendarRows sectionInnerSpacing"_qs,
                                                  u"calendarLevels doneButton sectionSpacing"_qs};
    }
    void optionsSheetsKeepTheSectionLook()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, gaps);
        Pane& f = *pane;
        QVERIFY(f.reveal(key, true));
        QQuickItem* button = nullptr;
        for (QQuickItem* candidate : f.view.findAll(u"detailsButton"_qs)) {
            if (shownOnScreen(candidate) && candidate->isEnabled()) {
                button = candidate;
                break;
            }
        }
        QVERIFY2(button, "no options button to press");
        QmlTestView::click(button);
        QList<QQuickItem*> popups;
        QTRY_VERIFY(!(popups = shownPopups(f.view.window())).isEmpty());
        QQuickItem* sheet = popups.first();
        QTRY_VERIFY(sheet->opacity() == 1.0 && sheet->scale() == 1.0);
        const auto close = qScopeGuard([&] {
            if (QQuickItem* done = f.view.find(u"doneButton"_qs))
                QmlTestView::click(done);
        });

        // Under Done's face, the sheet's face down to its frame, the sheet's last line.
        QQuickItem* done = f.view.find(u"doneButton"_qs);
        QVERIFY(done && shownOnScreen(done));
        const QImage image = grab(f.view.window());
        const qreal ratio = f.view.window()->effectiveDevicePixelRatio();
        const QPointF foot = done->mapToScene({done->width() / 2, done->height()});
        const auto pixel = [&](int y) { return QColor(image.pixel(int(foot.x() * ratio), int(y * ratio))); };
        const QColor face = f.colour("dialogColor");
        int y = int(foot.y()) - 1;
        while (!near(pixel(y), face))
            ++y;
        const int faceStarts = y;
        while (near(pixel(y), face))
            ++y;
        QCOMPARE(y - faceStarts + 1, int(f.metric("dialogPadding")));
        const qreal frameBottom = sheet->mapToScene({0, sheet->height()}).y();
        QVERIFY2(qAbs(y + 1 - frameBottom) < 1.0, qPrintable(u"the face ends at %1, the frame at %2"_qs.arg(y).arg(frameBottom)));

        for (const QString& gap : std::as_const(gaps)) {
            const QStringList parts = gap.split(u' ');
            QQuickItem* upper = f.view.find(parts.at(0));
            QQuickItem* lower = f.view.find(parts.at(1));
            QVERIFY2(upper && lower && shownOnScreen(upper) && shownOnScreen(lower), qPrintable(gap));
            const qreal between = lower->mapToScene({0, 0}).y() - upper->mapToScene({0, upper->height()}).y();
            QVERIFY2(qFuzzyCompare(between, f.metric(parts.at(2).toLatin1().constData())),
                     qPrintable(u"%1: %2 px"_qs.arg(gap).arg(between)));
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
