// The main list's pages by the keys alone, as a person who uses no mouse goes through them: Tab
// follows the controls as they are drawn, in lists longer than the window too; a picker chooses
// once, in its open list; the arrows go through a group of choices in the order they are drawn,
// each drawn with its focus; Return in a sheet's field saves what was typed before the sheet's
// default button acts; apps are chosen in the open panel; an app's context menu opens; the reason
// a tooltip gives shows while its control has the focus.

#include "MainListRows.h"
#include "TabWalk.h"
#include "TestShards.h"

#include "Platform/ActionLog.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/OpenPanelPresenter.h"
#include "Security/Sections/Advanced/AutoLogOut.h"
#include "Support/AlertManager.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

constexpr int kManyApps = 30;
// Where the item stands in the list's content, whatever the list has scrolled.
QPointF inContent(const QQuickItem* item, const QQuickItem* list)
{
    return item->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF());
}

} // namespace

class TestMainListKeys : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AlertManager::shared().resetForTesting(); }

    // Location Services with more apps than the window shows: Tab goes from the master switch
    // through every app's switch top to bottom, then "Details…" and the link, each further down
    // than the one before; Shift+Tab goes the same way back.
    void locationTabFollowsTheDrawing()
    {
        Rows f(true, Region::elsewhere, [](Simulated::SimulatedPlatform& p) { addLocationApps(p, kManyApps); },
               QSize(800, 600));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(u"Location Services_Navigator"_qs));
        QQuickItem* list = nullptr;
        QTRY_VERIFY((list = f.view.find(u"LocationAppList"_qs)) && list->property("count").toInt() > kManyApps);
        // A list that makes only the rows in sight.
        QVERIFY(list->property("contentItem").value<QQuickItem*>()->childItems().size() < list->property("count").toInt());
        QVERIFY(f.tabTo(u"Location_Services_Toggle"_qs));

        QStringList forth{u"Location_Services_Toggle"_qs};
        QStringList faults;
        QPointF last = inContent(f.focused(), list);
        while (forth.last() != u"LocationDisclosureLink"_qs && forth.size() < 3 * kManyApps) {
            QTest::keyClick(f.window(), Qt::Key_Tab);
            const QPointF now = inContent(f.focused(), list);
            if (now.y() <= last.y())
                faults.append(f.focused()->objectName() + u" after "_qs + forth.last());
            forth.append(f.focused()->objectName());
            last = now;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(forth.mid(forth.size() - 2), (QStringList{u"SystemServicesDetailsButton"_qs, u"LocationDisclosureLink"_qs}));
        for (int n = 0; n < kManyApps; ++n)
            QVERIFY2(forth.contains(u"Waypoint %1_Toggle"_qs.arg(n, 2, 10, QLatin1Char('0'))), qPrintable(forth.join(u", "_qs)));

        QStringList back{forth.last()};
        while (back.size() < forth.size()) {
            QTest::keyClick(f.window(), Qt::Key_Backtab);
            back.prepend(f.focused()->objectName());
        }
        QCOMPARE(back, forth);
    }

    // In the Files & Folders tree, an app is one Tab stop, its row: Right opens it and Left closes
    // it, and a screen reader hears it as a tree item that is open or closed. The switch of an app
    // opened with the keys comes right after the app's row, before the next app's row; closed
    // again, Tab goes on to that row.
    void treeTabFollowsAnOpenedApp()
    {
        struct ScreenReader {
            ScreenReader() { QAccessible::setActive(true); }
            ~ScreenReader() { QAccessible::setActive(false); }
        } screenReader;
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(u"Files & Folders_Navigator"_qs));
        QQuickItem* rows = nullptr;
        QTRY_VERIFY((rows = f.view.find(u"treeRows"_qs)) && rows->property("count").toInt() > 1);
        QVERIFY(f.tabInto(rows));
        QQuickItem* app = f.focused();
        const int index = app->property("index").toInt();
        QVERIFY(app->property("hasChildren").toBool());
        QQuickItem* content = rows->property("contentItem").value<QQuickItem*>();
        const auto rowOf = [content](QQuickItem* item) {
            while (item && item->parentItem() != content)
                item = item->parentItem();
            return item;
        };
        const auto drawnRow = [rows](int at) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, at));
            return row && row->isVisible() ? row : nullptr;
        };
        // Tab from the app's row until the focus is on another app's row; the stops on the way.
        const auto tabToNextApp = [&] {
            QList<QQuickItem*> stops;
            for (int presses = 0; presses < 10; ++presses) {
                QTest::keyClick(f.window(), Qt::Key_Tab);
                QQuickItem* row = rowOf(f.focused());
                if (row && row != app && row->property("depth").toInt() == 0)
                    return std::make_pair(stops, row->property("index").toInt());
                stops.append(f.focused());
            }
            return std::make_pair(stops, -1);
        };

        // What a screen reader hears of the app's row: a tree item, open or not.
        const auto heard = [app] {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(app);
            if (!accessible)
                return QString();
            const QAccessible::State state = accessible->state();
            return u"%1 %2 %3%4%5"_qs.arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(
                                              accessible->role())),
                                          accessible->text(QAccessible::Name),
                                          state.expandable ? u"expandable"_qs : u"-"_qs,
                                          state.expanded ? u" expanded"_qs : u""_qs,
                                          state.collapsed ? u" collapsed"_qs : u""_qs);
        };
        const QString name = app->property("label").toString();
        QCOMPARE(heard(), u"TreeItem %1 expandable collapsed"_qs.arg(name));

        const int closed = rows->property("count").toInt();
        QTest::keyClick(f.window(), Qt::Key_Right);
        QTRY_VERIFY(drawnRow(index + 1) && drawnRow(index + 1)->property("depth").toInt() == 1);
        QCOMPARE(heard(), u"TreeItem %1 expandable expanded"_qs.arg(name));
        QQuickItem* folder = drawnRow(index + 1);
        const auto [opened, next] = tabToNextApp();
        QVERIFY(std::any_of(opened.begin(), opened.end(), [&](QQuickItem* stop) {
            return stop->objectName().endsWith(u"_Toggle"_qs) && folder->isAncestorOf(stop);
        }));
        for (QQuickItem* stop : opened)
            QVERIFY2(rowOf(stop) == app || rowOf(stop)->property("depth").toInt() == 1, qPrintable(stop->objectName()));
        QCOMPARE(next, index + 1 + rows->property("count").toInt() - closed);

        for (int presses = 0; f.focused() != app && presses < 10; ++presses)
            QTest::keyClick(f.window(), Qt::Key_Backtab);
        QCOMPARE(f.focused(), app);
        QTest::keyClick(f.window(), Qt::Key_Left);
        QTRY_VERIFY(drawnRow(index + 1) && drawnRow(index + 1)->property("depth").toInt() == 0);
        QCOMPARE(heard(), u"TreeItem %1 expandable collapsed"_qs.arg(name));
        const auto [stops, following] = tabToNextApp();
        QCOMPARE(following, index + 1);
        QVERIFY2(stops.isEmpty(), qPrintable(TabWalk::describe(stops.value(0))));  // the disclosure is no stop of its own
    }

    // The "Allow applications from" picker by the keys: an arrow on the closed picker opens its
    // list and chooses nothing (no password asked); the arrows then mark a choice in the list,
    // and Return applies it, with one password.
    void pickerChoosesOnceByKeys()
    {
        Rows f(true, Region::elsewhere, addAdmin);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        auto& prompts = f.machine.platform().prompts();
        QQuickItem* picker = f.view.find(u"AllowedAppSourcesPicker"_qs);
        QTRY_VERIFY(picker->isEnabled());
        const int level = Platform::administration().appInstallationRestrictionLevel();
        const int chosen = picker->property("currentIndex").toInt();
        QVERIFY(chosen > 0);
        QObject* list = picker->property("popup").value<QObject*>();
        f.window()->requestActivate();
        QVERIFY(f.tabTo(u"AllowedAppSourcesPicker"_qs));

        QTest::keyClick(f.window(), Qt::Key_Up);
        QTRY_VERIFY(list->property("opened").toBool());
        QTest::keyClick(f.window(), Qt::Key_Up);
        QCOMPARE(picker->property("highlightedIndex").toInt(), chosen - 1);
        QCOMPARE(picker->property("currentIndex").toInt(), chosen);
        QCOMPARE(prompts.promptsBegun(), 0);

        // Escape leaves the choice as it was.
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QTRY_VERIFY(!list->property("visible").toBool());
        QCOMPARE(picker->property("currentIndex").toInt(), chosen);
        QCOMPARE(prompts.promptsBegun(), 0);

        QTest::keyClick(f.window(), Qt::Key_Down);
        QTRY_VERIFY(list->property("opened").toBool());
        QTest::keyClick(f.window(), Qt::Key_Up);
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(Platform::administration().appInstallationRestrictionLevel() != level, kPasswordCheck);
        QTRY_COMPARE(picker->property("currentIndex").toInt(), chosen - 1);
    }

    // The options of an app by the arrows, on each options sheet: Up and Left go to the level
    // drawn before, Down and Right to the one drawn after, and none past the first or the last;
    // the level gone to is chosen and stored, as a click on it stores it. (The app runs: the
    // change asks to quit it, and the alert's Escape puts the focus back on the level.)
    void radioGroupsByArrows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("levels");  // top to bottom, as drawn
        QTest::addColumn<QStringList>("values");  // what each stores
        QTest::newRow("Calendars") << u"Calendars_Navigator"_qs << u"kKonsaServiceCalendar"_qs
                                   << QStringList{u"calendarLevel_0"_qs, u"calendarLevel_2"_qs}
                                   << QStringList{u"full"_qs, u"addonly"_qs};
        // "Limited Access" stands in a row beside Reset, declared after "Full Photo Library access".
        QTest::newRow("Photos") << u"Photos_Navigator"_qs << u"kKonsaServicePhotos"_qs
                                << QStringList{u"photosLevel_0"_qs, u"photosLevel_1"_qs}
                                << QStringList{u"full"_qs, u"limited"_qs};
    }
    void radioGroupsByArrows()
    {
        QFETCH(QString, row);
        QFETCH(QString, service);
        QFETCH(QStringList, levels);
        QFETCH(QStringList, values);
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        // How many of the service's records hold each level's value.
        const auto stored = [&] {
            QString out;
            f.machine.dovractl({u"konsa"_qs, u"list"_qs, service}, &out);
            QList<qsizetype> counts;
            for (const QString& value : values)
                counts.append(out.count(u'\t' + value + u'\t'));
            return counts;
        };
        QVERIFY(f.openByKeys(row));
        QTRY_VERIFY(f.view.find(u"detailsButton"_qs));
        QVERIFY(f.tabTo(u"detailsButton"_qs, 20));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QList<QQuickItem*> items;
        QTRY_VERIFY(shownItem(f, levels.first()));
        for (const QString& level : levels)
            items.append(shownItem(f, level));
        const auto chosen = [&] {
            QList<int> checked;
            for (int i = 0; i < items.size(); ++i)
                if (items[i]->property("checked").toBool())
                    checked.append(i);
            return checked;
        };
        QCOMPARE(chosen().size(), 1);
        const int first = chosen().first();
        const int other = first == 0 ? 1 : 0;
        QVERIFY(f.tabTo(levels[first], 10));

        // From `from`: the keys that would go past its end change nothing; `toward` goes to the
        // other level, which is chosen and stored.
        const auto step = [&](int from, Qt::Key toward) {
            const QList<qsizetype> before = stored();
            const QList<Qt::Key> pastTheEnd = from == 0 ? QList<Qt::Key>{Qt::Key_Up, Qt::Key_Left}
                                                        : QList<Qt::Key>{Qt::Key_Down, Qt::Key_Right};
            for (Qt::Key key : pastTheEnd) {
                QTest::keyClick(f.window(), key);
                QVERIFY2(f.focused() == items[from], qPrintable(TabWalk::describe(f.focused())));
                QCOMPARE(chosen(), QList<int>{from});
            }
            const int to = from == 0 ? 1 : 0;
            QTest::keyClick(f.window(), toward);
            QCOMPARE(chosen(), QList<int>{to});
            QList<qsizetype> after = before;
            ++after[to];
            --after[from];
            QTRY_COMPARE(stored(), after);
            const auto alertOpen = [&f] {
                const QObject* alert = f.view.root()->findChild<QObject*>(u"AlertDialog"_qs);
                return alert && alert->property("opened").toBool();
            };
            QTRY_VERIFY(alertOpen());
            QTest::keyClick(f.window(), Qt::Key_Escape);
            QTRY_VERIFY(!alertOpen());
            QTRY_COMPARE(f.focused(), items[to]);
        };
        step(first, first == 0 ? Qt::Key_Down : Qt::Key_Up);
        if (QTest::currentTestFailed())
            return;
        step(other, other == 0 ? Qt::Key_Right : Qt::Key_Left);
    }

    // Return in the minutes field of the Advanced sheet saves the minutes typed, as leaving the
    // field does, and closes the sheet once the save has its password (the sheet holds the
    // prompt).
    void returnInTheAdvancedSheetSavesTheField()
    {
        Rows f(true, Region::elsewhere, addAdmin);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        auto& prompts = f.machine.platform().prompts();
        f.window()->requestActivate();
        QVERIFY(f.tabTo(u"AdvancedButton"_qs));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = f.view.find(u"AutoLogout_Toggle"_qs)) && toggle->isEnabled());
        QVERIFY(f.tabTo(u"AutoLogout_Toggle"_qs, 10));
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* minutes = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((minutes = f.view.find(u"AutoLogoutMinutes"_qs)) && minutes->isVisible(), kPasswordCheck);
        QTRY_VERIFY(minutes->isEnabled());
        QVERIFY(f.tabTo(u"AutoLogoutMinutes"_qs, 10));

        QTest::keyClick(f.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.window(), Qt::Key_4);
        QTest::keyClick(f.window(), Qt::Key_5);
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_VERIFY(!f.model->showAdvancedSheet());
        QTRY_COMPARE_WITH_TIMEOUT(Platform::defaults().value(Platform::Defaults::kAnyApplication, AutoLogOut::kDelayKey),
                                  QVariant(qint64(45 * 60)), kPasswordCheck);
    }

    // A reason a tooltip gives shows also while its control has the keyboard's focus, and goes
    // with the focus: the settings lock of the Advanced sheet, its first control.
    void aReasonShowsWhileItsControlHasTheFocus()
    {
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        f.window()->requestActivate();
        QVERIFY(f.tabTo(u"AdvancedButton"_qs));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* lock = nullptr;
        QTRY_VERIFY((lock = f.view.find(u"PreferenceLock_Toggle"_qs)) && lock->isEnabled());
        const QString reason = u"Some system settings will be unlocked by default"_qs;
        QVERIFY(f.tabTo(u"PreferenceLock_Toggle"_qs, 10));
        QTRY_VERIFY(tipShown(f, reason));
        QTest::keyClick(f.window(), Qt::Key_Tab);
        QTRY_VERIFY(!tipShown(f, reason));
        QTest::keyClick(f.window(), Qt::Key_Backtab);
        QCOMPARE(f.focused(), lock);
        QTRY_VERIFY(tipShown(f, reason));
    }

    // "+" on a page of apps by the keys alone. The open panel comes with the focus in its list,
    // each app a list item named by the app; End and Home go to the last and the first app, Page
    // Down and Page Up a panel's worth down and up, each choosing the app; typing a letter goes to
    // the next app whose name begins with it, the same letter again to the one after; Down
    // chooses the next app, Shift+Down adds the one under it, Ctrl+Down moves on without choosing
    // and Ctrl+Space adds the focused one; every stop of the panel is drawn with its focus;
    // Return opens the three, and the page lists them.
    void anAppIsAddedByKeys()
    {
        Rows f(true, Region::elsewhere, addAdmin);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(u"Accessibility_Navigator"_qs));
        QTRY_VERIFY(f.view.find(u"addButton"_qs));
        QVERIFY(f.tabTo(u"addButton"_qs));
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = f.view.find(u"openPanelEntries"_qs)) && list->isVisible()
                                     && list->property("count").toInt() > 5,
                                 kPasswordCheck);
        const auto entry = [list](int index) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
            return item;
        };
        const auto name = [&entry](int index) {
            return entry(index)->objectName().chopped(int(qstrlen("_Entry")));
        };
        const auto chosen = [list] {
            QList<int> indexes;
            for (const QVariant& index : list->property("chosen").toList())
                indexes.append(index.toInt());
            std::sort(indexes.begin(), indexes.end());
            return indexes;
        };
        QTRY_COMPARE(f.focused(), entry(0));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(entry(0));
        QVERIFY(spoken);
        QCOMPARE(spoken->role(), QAccessible::ListItem);
        QCOMPARE(spoken->text(QAccessible::Name), name(0));

        const int count = list->property("count").toInt();
        const auto goesTo = [&](int key, int index) {
            QTest::keyClick(f.window(), Qt::Key(key));
            return f.focused() == entry(index) && chosen() == QList<int>{index};
        };
        QVERIFY(goesTo(Qt::Key_End, count - 1));
        QVERIFY(goesTo(Qt::Key_Home, 0));
        QTest::keyClick(f.window(), Qt::Key_PageDown);
        const int paged = f.focused()->property("index").toInt();
        QVERIFY2(paged > 1 && entry(paged)->y() + entry(paged)->height() <= list->property("contentY").toReal() + list->height(),
                 qPrintable(TabWalk::describe(f.focused())));
        QCOMPARE(chosen(), QList<int>{paged});
        QVERIFY(goesTo(Qt::Key_PageUp, 0));
        QList<int> named;  // the apps whose names begin with a C
        for (int index = 0; index < count; ++index)
            if (name(index).startsWith(u'c', Qt::CaseInsensitive))
                named.append(index);
        QVERIFY(named.size() >= 2 && named.first() > 0);
        QVERIFY(goesTo(Qt::Key_C, named.at(0)));
        QVERIFY(goesTo(Qt::Key_C, named.at(1)));
        QVERIFY(goesTo(Qt::Key_Home, 0));

        QTest::keyClick(f.window(), Qt::Key_Down);
        QCOMPARE(f.focused(), entry(1));
        QCOMPARE(chosen(), QList<int>{1});
        QTest::keyClick(f.window(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(chosen(), (QList<int>{1, 2}));
        QTest::keyClick(f.window(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.focused(), entry(3));
        QCOMPARE(chosen(), (QList<int>{1, 2}));
        QTest::keyClick(f.window(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(chosen(), (QList<int>{1, 2, 3}));
        const QStringList apps{name(1), name(2), name(3)};

        QStringList faults;
        const QList<QQuickItem*> stops = TabWalk::walk(f.window(), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QStringList names;
        for (const QQuickItem* stop : stops)
            names.append(stop->objectName());
        QVERIFY2(names.contains(u"openPanelOpen"_qs) && names.contains(u"openPanelCancel"_qs), qPrintable(names.join(u", "_qs)));
        QCOMPARE(chosen(), (QList<int>{1, 2, 3}));

        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_VERIFY(!OpenPanelPresenter::shared().presenting());
        for (const QString& app : apps)
            QTRY_VERIFY2(f.view.find(app + u"_Row"_qs), qPrintable(app));
    }

    // The options of an app by the keys: Tab round the sheet draws the focus on every stop, on a
    // level chosen as much as on one that is not (the arrows only ever land on a chosen one).
    void optionsSheetsShowTheFocus_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("chosen");  // the level chosen when the sheet opens
        QTest::newRow("Photos: limited") << u"Photos_Navigator"_qs << u"photosLevel_1"_qs;
        QTest::newRow("Calendars: full") << u"Calendars_Navigator"_qs << u"calendarLevel_0"_qs;
    }
    void optionsSheetsShowTheFocus()
    {
        QFETCH(QString, row);
        QFETCH(QString, chosen);
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(row));
        QTRY_VERIFY(f.view.find(u"detailsButton"_qs));
        QVERIFY(f.tabTo(u"detailsButton"_qs, 20));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* level = nullptr;
        QTRY_VERIFY((level = shownItem(f, chosen)) && level->property("checked").toBool());

        QStringList faults;
        const QList<QQuickItem*> stops = TabWalk::walk(f.window(), faults, 30);
        QVERIFY2(stops.contains(level), qPrintable(TabWalk::describe(f.focused())));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // An app's context menu by the keys, on each kind of list: the Menu key or Shift+F10 on the
    // app's switch or row opens it with "Show in Brovik" marked, and Return shows the app. A row
    // whose switch the keys cannot change (a profile's grant, a location client the system
    // allows) is a stop of its own, read only, announced as a list item by the app's name, drawn
    // with its focus, and its menu opens there.
    void contextMenuByKeys_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("stop");  // the app's switch or row
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("list, Menu") << u"Camera_Navigator"_qs << u"Meetly_Toggle"_qs << u"com.meetly.client"_qs
                                    << QKeyCombination(Qt::Key_Menu);
        QTest::newRow("editable list, Shift+F10") << u"Accessibility_Navigator"_qs << u"Linewright_Row"_qs
                                                  << u"com.orvane.Linewright"_qs
                                                  << QKeyCombination(Qt::ShiftModifier, Qt::Key_F10);
        QTest::newRow("tree, Menu") << u"Files & Folders_Navigator"_qs << u"Scribbla"_qs << u"com.scribbla.app"_qs
                                    << QKeyCombination(Qt::Key_Menu);
        QTest::newRow("a profile's grant, Menu") << u"Microphone_Navigator"_qs << u"Brightcast Studio_Row"_qs
                                                 << u"com.brightcast.studio"_qs << QKeyCombination(Qt::Key_Menu);
        QTest::newRow("a profile's grant in an editable list, Shift+F10")
            << u"Full Disk Access_Navigator"_qs << u"Codelane_Row"_qs << u"com.codelane.ide"_qs
            << QKeyCombination(Qt::ShiftModifier, Qt::Key_F10);
        QTest::newRow("the locked location client, Menu") << u"Location Services_Navigator"_qs << u"Linewright_Row"_qs
                                                          << u"com.orvane.Linewright"_qs << QKeyCombination(Qt::Key_Menu);
    }
    void contextMenuByKeys()
    {
        QFETCH(QString, row);
        QFETCH(QString, stop);
        QFETCH(QString, bundle);
        QFETCH(QKeyCombination, key);
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(row));
        // The page's passes wait on the machine's clock, which goes on as a person waits.
        QTRY_VERIFY((f.machine.advance(std::chrono::milliseconds(250)), PendingLoads::shared().settled()));
        // A tree's row is named by its app.
        QVERIFY(f.tabUntil([&stop](const QQuickItem* item) {
            return item->objectName() == stop || (item->property("label").toString() == stop && item->property("selected").isValid());
        }, 40));
        QQuickItem* focused = f.focused();
        if (stop.endsWith(u"_Row"_qs)) {
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(focused);
            QVERIFY(heard);
            QCOMPARE(heard->role(), QAccessible::ListItem);
            QCOMPARE(heard->text(QAccessible::Name), stop.chopped(int(qstrlen("_Row"))));
            QVERIFY(TabWalk::focusDrawn(focused));
            QTest::keyClick(f.window(), Qt::Key_Backtab);
            QCOMPARE(f.focused(), focused);
        }
        QTest::keyClick(f.window(), key.key(), key.keyboardModifiers());
        QQuickItem* reveal = nullptr;
        QTRY_VERIFY((reveal = f.view.find(u"revealInFileBrowser"_qs)) && reveal->isVisible());
        QTest::keyClick(f.window(), Qt::Key_Return);
        const QString path = f.machine.platform().workspace().applicationPath(bundle);
        QTRY_VERIFY2(Platform::actions().recorded().contains(u"reveal "_qs + path),
                     qPrintable(Platform::actions().recorded().join(u'\n')));
    }

private:
    // Whether a tooltip that says `text` is on screen.
    static bool tipShown(const Rows& f, const QString& text)
    {
        const std::function<bool(const QQuickItem*, bool)> shows = [&](const QQuickItem* item, bool inTip) {
            if (!item->isVisible() || item->opacity() == 0.0)
                return false;
            // A tooltip's item: the popup item of a tooltip.
            inTip = inTip || (item->inherits("QQuickPopupItem") && item->parent() && item->parent()->inherits("QQuickToolTip"));
            if (inTip && item->property("text").toString() == text)
                return true;
            const QList<QQuickItem*> children = item->childItems();
            return std::any_of(children.begin(), children.end(), [&](const QQuickItem* child) { return shows(child, inTip); });
        };
        return shows(f.window()->contentItem(), false);
    }

    // The item of that name on screen: each app's options are a sheet of its own.
    static QQuickItem* shownItem(const Rows& f, const QString& name)
    {
        for (QQuickItem* item : f.view.findAll(name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestMainListKeys)
#include "tst_MainListKeys.moc"
