// Every row of the main list, clicked as a person clicks it: the rows shown and their order, each
// row's page with its title and a first control that can be used, no script error on the way, and
// Back to the list. The same road by the keys alone: every stop of Tab drawn with its focus and
// scrolled into sight, rows opened with Return, an app's row selected and removed; and again
// where feature flags, test records and profiles show more controls, each stop also named with
// its role for a screen reader.

#include "MainListRows.h"
#include "RenderedContrast.h"
#include "SavePanelWindow.h"
#include "TabWalk.h"
#include "TestShards.h"

#include "Export/JSONDataExportButton.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/SettingsHost.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Security/Sections/Advanced/AutoLogOut.h"
#include "Support/AlertManager.h"
#include "Support/FeatureFlags.h"

#include <QAccessible>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace {

// The pages of the main list, every one there is with the flags on and in the region KH.
constexpr const char* kPages[] = {"Location Services", "Calendars", "Files & Folders", "Media & Music", "Photos",
                                  "Accessibility", "Automation", "Camera", "Developer Tools", "Full Disk Access",
                                  "Local Network", "Microphone", "Pasteboard", "Screen & System Audio Recording",
                                  "Blocked Contacts", "Analytics & Improvements", "Advertising", "Intelligence Report",
                                  "Nimbra Search Report", "Location Access Report", "Ostrem", "Accessories",
                                  "Bastra Mode"};

// The first control of a page that takes input, depth first: a button, switch, picker or field
// that is drawn and enabled (a row a profile manages is shown disabled, on purpose).
// With `actionsOnly`, a button the keys do not reach is no control: a row without a chevron,
// which only shows a value (the control is the one it holds, if any), or a tree's disclosure,
// whose row the keys open.
QQuickItem* firstControl(QQuickItem* item, bool actionsOnly = false)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QVariant focusPolicy = item->property("focusPolicy");
    const bool keysPassOver = actionsOnly && focusPolicy.isValid() && !(focusPolicy.toInt() & Qt::TabFocus);
    const bool control = (item->inherits("QQuickAbstractButton") && !keysPassOver) || item->inherits("QQuickComboBox")
                         || item->inherits("QQuickTextInput") || item->inherits("QQuickSpinBox");
    if (control && item->width() > 0 && item->height() > 0)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = firstControl(child, actionsOnly))
            return found;
    }
    return nullptr;
}

// A control a person can use: a picker shows its choice among its choices.
bool usable(const QQuickItem* control)
{
    if (control->inherits("QQuickComboBox"))
        return control->property("count").toInt() > 0 && !control->property("displayText").toString().isEmpty();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Region)

class TestMainListRows : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AlertManager::shared().resetForTesting(); }

    void everyRowOpensItsPage_data()
    {
        QTest::addColumn<bool>("vyndo");
        QTest::addColumn<Region>("region");
        QTest::addColumn<QStringList>("order");  // the rows the form shows, top to bottom
        // The privacy services: flag on, the location section, the subtitled section and the
        // other services, both of the latter by name; flag off, one section in the service
        // list's order. Then sensitive content, blocked contacts, analysis, the reports, the
        // location-access report in the region KH, the security rows and the footer's button.
        const auto rows = [](const QStringList& names) {
            QStringList out;
            for (const QString& name : names)
                out.append(name + u"_Navigator"_qs);
            return out;
        };
        const QStringList flagOn = rows({u"Location Services"_qs, u"Calendars"_qs, u"Files & Folders"_qs,
                                         u"Media & Music"_qs, u"Photos"_qs, u"Accessibility"_qs, u"Automation"_qs,
                                         u"Camera"_qs, u"Developer Tools"_qs, u"Full Disk Access"_qs,
                                         u"Local Network"_qs, u"Microphone"_qs, u"Pasteboard"_qs,
                                         u"Screen & System Audio Recording"_qs});
        const QStringList flagOff = rows({u"Location Services"_qs, u"Camera"_qs, u"Microphone"_qs,
                                          u"Screen & System Audio Recording"_qs, u"Accessibility"_qs,
                                          u"Files & Folders"_qs, u"Full Disk Access"_qs, u"Automation"_qs,
                                          u"Developer Tools"_qs, u"Photos"_qs, u"Calendars"_qs, u"Pasteboard"_qs,
                                          u"Media & Music"_qs, u"Local Network"_qs});
        const QStringList others = rows({u"Sensitive Content Warning"_qs, u"Blocked Contacts"_qs,
                                         u"Analytics & Improvements"_qs, u"Advertising"_qs,
                                         u"Intelligence Report"_qs, u"Nimbra Search Report"_qs});
        const QStringList security = rows({u"Ostrem"_qs, u"Accessories"_qs, u"Bastra Mode"_qs}) + QStringList{u"AdvancedButton"_qs};
        QTest::newRow("flag on") << true << Region::elsewhere << flagOn + others + security;
        QTest::newRow("flag off") << false << Region::elsewhere << flagOff + others + security;
        QTest::newRow("flag on, region KH")
            << true << Region::KH << flagOn + others + rows({u"Location Access Report"_qs}) + security;
        QTest::newRow("flag off, region KH")
            << false << Region::KH << flagOff + others + rows({u"Location Access Report"_qs}) + security;
    }

    void everyRowOpensItsPage()
    {
        QFETCH(bool, vyndo);
        QFETCH(Region, region);
        QFETCH(QStringList, order);
        Rows f(vyndo, region);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);

        const QList<QQuickItem*> rows = f.shownRows();
        QStringList shown;
        for (const QQuickItem* row : rows)
            shown.append(row->objectName());
        QCOMPARE(shown, order);

        for (QQuickItem* row : rows) {
            const QString name = row->objectName();
            QVERIFY(f.scrollTo(row));
            if (name == u"AdvancedButton"_qs) {
                QmlTestView::click(row);
                QQuickItem* done = nullptr;
                QTRY_VERIFY((done = f.view.find(u"AdvancedSheetDone"_qs)) && done->isVisible());
                QVERIFY(usable(done));
                QmlTestView::click(done);
                QTRY_VERIFY(!f.model->showAdvancedSheet());
                continue;
            }
            if (!row->isEnabled())  // a row the platform turned off (sensitive content) opens nothing
                continue;
            // The report page asks for the owner once it is shown; the owner says no here.
            f.machine.platform().prompts().cancelNextPrompt();
            const QString label = row->property("text").toString();
            QmlTestView::click(row);
            QTRY_COMPARE_WITH_TIMEOUT(f.depth(), 2, 10000);
            QCOMPARE(f.title(), label);
            QQuickItem* page = f.stack()->property("currentItem").value<QQuickItem*>();
            QVERIFY2(page, qPrintable(name));
            QQuickItem* control = nullptr;
            QTRY_VERIFY2((control = firstControl(page)) && usable(control),
                         qPrintable(name + u": "_qs + (control ? control->objectName() + QString::fromLatin1(control->metaObject()->className()) : QString())));

            QmlTestView::click(f.view.find(u"BackButton"_qs));
            QTRY_COMPARE(f.depth(), 1);
            QVERIFY(f.model->navigationPath().isEmpty());
        }
        QCOMPARE(f.host.switches, QStringList());
    }

    // Tab goes round the list's controls in a window smaller than the list, from the top after a
    // reveal from the host has scrolled the list down: each control, once it has the focus, is
    // wholly on screen and drawn otherwise than when the focus has gone on (read from the
    // window's pixels), rows and buttons as much as switches, links and pickers.
    void everyTabStopIsDrawnAndShown()
    {
        Rows f(true, Region::elsewhere, {}, QSize(800, 600));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QQuickItem* form = f.view.find(u"MainSettingsForm"_qs);
        static_cast<Platform::SettingsExtension*>(f.model.get())->revealElement(u"Security"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(form->property("contentY").toReal() > 0, 20000);
        f.window()->requestActivate();

        QStringList faults;
        const QList<QQuickItem*> stops = TabWalk::walk(f.window(), faults);
        QStringList names;
        for (const QQuickItem* stop : stops)
            names.append(stop->objectName());
        for (const QString& name : {u"Camera_Navigator"_qs, u"Ostrem_Navigator"_qs, u"AdvancedButton"_qs})
            QVERIFY2(names.contains(name), qPrintable(names.join(u", "_qs)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // Return opens a focused row as Space does.
        QVERIFY(f.tabTo(u"Camera_Navigator"_qs));
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_COMPARE(f.depth(), 2);
        QCOMPARE(f.title(), u"Camera"_qs);
    }

    // Every page of the list by the keys alone: Tab to its row, Return, then Tab round the page.
    // Every stop is drawn with its focus and scrolled into sight, the page's first control is one
    // of them, and Alt+Left goes back to the list.
    void everyPageWalkedByKeys_data()
    {
        QTest::addColumn<QString>("row");
        for (const char* name : kPages)
            QTest::newRow(name) << QString::fromUtf8(name) + u"_Navigator"_qs;
    }
    void everyPageWalkedByKeys()
    {
        QFETCH(QString, row);
        Rows f(true, Region::KH, {}, QSize(800, 600));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        f.window()->requestActivate();
        // The report page asks for the owner once it is shown; the owner says no here.
        f.machine.platform().prompts().cancelNextPrompt();
        walkPage(f, row);
    }

    // The walk again where every feature flag is on and test records and profiles show more
    // controls, with a screen reader's accessibility on: the main list, the sheets it opens and
    // every page of it, by the keys alone; every stop drawn, in sight, in the order drawn, named
    // and with a control's role. One case a page, each a pane loaded anew.
    void everyPageWalkedWithTheFlags_data()
    {
        QTest::addColumn<QString>("row");  // a page's row; none: the main list
        // The main list's button of a sheet, and a control of the sheet once it is up.
        QTest::addColumn<QStringList>("sheet");
        QTest::newRow("main list") << QString() << QStringList();
        QTest::newRow("Advanced… sheet") << QString() << QStringList{u"AdvancedButton"_qs, u"AutoLogout_Toggle"_qs};
        QTest::newRow("extensions sheet")
            << QString() << QStringList{u"SystemExtensionsDetailsButton"_qs, u"ExtensionToggleSwitch"_qs};
        for (const char* name : kPages)
            QTest::newRow(name) << QString::fromUtf8(name) + u"_Navigator"_qs << QStringList();
    }
    void everyPageWalkedWithTheFlags()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, sheet);
        struct ScreenReader {
            ScreenReader() { QAccessible::setActive(true); }
            ~ScreenReader() { QAccessible::setActive(false); }
        } screenReader;
        // Every flag on (the location report's with its region), and what test records and
        // profiles add: the pairing interface, test extensions, and a managed machine that forces
        // the data shared, the sources apps may come from, the automatic log out and disk
        // encryption. An administrator answers a sheet's prompt.
        Rows f(true, Region::KH, [](Simulated::SimulatedPlatform& p) {
            QString error;
            for (const FeatureFlags flag : {FeatureFlags::remoteDesktop, FeatureFlags::pairingInterface, FeatureFlags::Vyndo,
                                            FeatureFlags::pasteboardAccess, FeatureFlags::ExtollaExtensibleEnablement,
                                            FeatureFlags::orlavi, FeatureFlags::ruvello, FeatureFlags::ostremByDefault,
                                            FeatureFlags::ferrolet})
                QVERIFY2(p.featureFlags().setEnabled(FeatureFlag::domain(flag), FeatureFlag::feature(flag), true, &error),
                         qPrintable(error));
            QVERIFY2(p.featureFlags().setEnabled(u"SystemPolicy"_qs, u"NewTarvikOverrides"_qs, true, &error), qPrintable(error));
            QVERIFY2(p.directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error), qPrintable(error));
            QVERIFY(p.defaults().setValue(u"com.orvane.preference.security"_qs, u"MockExtensions"_qs, true));
            QVERIFY(p.defaults().force(u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs, true));
            QVERIFY(p.defaults().force(u"com.orvane.systempolicy.control"_qs, u"AllowIdentifiedDevelopers"_qs, false));
            QVERIFY(p.defaults().force(Platform::Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(900)));
            QVERIFY2(p.defaults().force(u"com.orvane.Pelmar"_qs, u"dontAllowFDEEnable"_qs, true, &error), qPrintable(error));
        }, QSize(800, 600));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        f.window()->requestActivate();

        QStringList faults;
        if (!row.isEmpty()) {
            // The report page asks for the owner once it is shown; the owner says no here.
            f.machine.platform().prompts().cancelNextPrompt();
            walkPage(f, row, TabWalk::Heard::checked);
        } else if (sheet.isEmpty()) {
            const QList<QQuickItem*> stops = TabWalk::walk(f.window(), faults, 100, TabWalk::Heard::checked);
            faults += TabWalk::outOfListOrder(stops);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        } else {
            // The sheet, by the keys: round it, then Escape.
            QVERIFY(f.tabTo(sheet.first()));
            f.machine.platform().prompts().answerNextPrompt(u"owner"_qs, kOwnerPassword);
            QTest::keyClick(f.window(), Qt::Key_Space);
            QPointer<QQuickItem> inside;  // gone with the sheet, where the sheet makes its content anew
            QTRY_VERIFY_WITH_TIMEOUT((inside = f.view.find(sheet.last())) && inside->isVisible()
                                         && PendingLoads::shared().settled(),
                                     kPasswordCheck);
            TabWalk::walk(f.window(), faults, 30, TabWalk::Heard::checked);
            QVERIFY2(faults.isEmpty(), qPrintable(sheet.first() + u":\n"_qs + faults.join(u'\n')));
            QTest::keyClick(f.window(), Qt::Key_Escape);
            QTRY_VERIFY(!inside || !inside->isVisible());
            QTRY_COMPARE(f.focused(), f.view.find(sheet.first()));
        }
    }

    // Back and a sheet by the keys: Alt+Left and Escape go back from a page that Return or Space
    // opened, and Escape closes the Advanced… sheet that Space opened, its flag down as Done leaves
    // it. Each time the focus is back on the control that opened the page or the sheet, drawn.
    void backAndSheetsByKeys()
    {
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        f.window()->requestActivate();
        QVERIFY(f.tabTo(u"Camera_Navigator"_qs));
        QQuickItem* camera = f.focused();
        const QList<std::pair<Qt::Key, QKeyCombination>> roads = {
            {Qt::Key_Return, QKeyCombination(Qt::AltModifier, Qt::Key_Left)},
            {Qt::Key_Space, QKeyCombination(Qt::Key_Escape)},
        };
        for (const auto& [open, back] : roads) {
            QTest::keyClick(f.window(), open);
            QTRY_COMPARE(f.depth(), 2);
            QTest::keyClick(f.window(), back.key(), back.keyboardModifiers());
            QTRY_COMPARE(f.depth(), 1);
            QCOMPARE(f.focused(), camera);
            QVERIFY(camera->property("visualFocus").toBool());
        }

        QVERIFY(f.tabTo(u"AdvancedButton"_qs));
        QQuickItem* advanced = f.focused();
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* done = nullptr;
        QTRY_VERIFY((done = f.view.find(u"AdvancedSheetDone"_qs)) && done->isVisible());
        QVERIFY(f.model->showAdvancedSheet());
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QTRY_VERIFY(!f.model->showAdvancedSheet());
        QTRY_COMPARE(f.focused(), advanced);
        QVERIFY(advanced->property("visualFocus").toBool());
        QCOMPARE(f.depth(), 1);
    }

    // A row of a page with a list that adds and removes apps or people, chosen with the keys alone:
    // Space opens the page from its row, Tab reaches a row of the list, Down selects the next one
    // (Space the focused one, Shift+Down extends), Tab goes on to "−" and Space removes the rows'
    // entries from the store, the administrator's prompt answered in its own window where one
    // comes. Where "−" can act no more, its focus goes to the row now where the first removed one
    // stood (the last row, where that one was the last; "+" where none is left), drawn, and Tab
    // goes on from there into the page.
    void appRowSelectedAndRemovedByKeys_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<QKeyCombination>>("keys");  // select rows from the first one reached
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QStringList>("store");  // dovractl's listing of what the list shows
        QTest::addColumn<bool>("prompt");        // the removal asks for an administrator
        QTest::addColumn<QString>("after");      // where the focus goes: a "row", or the bar's "+" or "−"
        const QStringList konsa{u"konsa"_qs, u"list"_qs};
        const QKeyCombination down(Qt::Key_Down);
        const QKeyCombination space(Qt::Key_Space);
        QTest::newRow("list, Down") << u"Accessibility_Navigator"_qs << u"appList"_qs << QList{down} << u"removeButton"_qs
                                    << konsa << true << u"row"_qs;
        QTest::newRow("list, every row") << u"Developer Tools_Navigator"_qs << u"appList"_qs
                                         << QList{space, QKeyCombination(Qt::ShiftModifier, Qt::Key_Down)}
                                         << u"removeButton"_qs << konsa << true << u"+"_qs;
        QTest::newRow("tree, Space") << u"Files & Folders_Navigator"_qs << u"treeRows"_qs << QList{space}
                                     << u"removeButton"_qs << konsa << true << u"row"_qs;
        QTest::newRow("blocked contacts, Space") << u"Blocked Contacts_Navigator"_qs << u"personListRows"_qs << QList{space}
                                                 << u"blocklist-remove-button"_qs << QStringList{u"block"_qs, u"list"_qs}
                                                 << false << u"−"_qs;
    }
    void appRowSelectedAndRemovedByKeys()
    {
        QFETCH(QString, row);
        QFETCH(QString, list);
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(QString, remove);
        QFETCH(QStringList, store);
        QFETCH(bool, prompt);
        QFETCH(QString, after);
        Rows f(true, Region::elsewhere, [](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error), qPrintable(error));
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        const auto records = [&f, &store] {
            QString out;
            return f.machine.dovractl(store, &out) == 0 ? out.count(u'\n') : -1;
        };
        const qsizetype before = records();
        QVERIFY(before > 0);
        f.window()->requestActivate();
        QVERIFY(f.tabTo(row));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QTRY_COMPARE(f.depth(), 2);
        QQuickItem* rows = nullptr;
        QTRY_VERIFY((rows = f.view.find(list)) && rows->property("count").toInt() > 0);
        // A row of the list, not a control under its rows.
        const auto rowOfList = [rows](const QQuickItem* item) {
            return item && rows->isAncestorOf(item) && item->property("selected").isValid();
        };
        QVERIFY(f.tabUntil(rowOfList, 80));
        const auto selectedRows = [rows] {
            QList<int> selected;
            for (const QQuickItem* row : rows->property("contentItem").value<QQuickItem*>()->childItems())
                if (row->property("selected").toBool())
                    selected.append(row->property("index").toInt());
            std::sort(selected.begin(), selected.end());
            return selected;
        };
        QCOMPARE(selectedRows().size(), 0);
        for (const QKeyCombination key : std::as_const(keys))
            QTest::keyClick(f.window(), key.key(), key.keyboardModifiers());
        QTRY_COMPARE(selectedRows().size(), keys.size());
        const int removed = selectedRows().first();
        QQuickItem* removeButton = f.view.find(remove);
        QTRY_VERIFY(removeButton && removeButton->isEnabled());
        QVERIFY(f.tabTo(remove));
        QTest::keyClick(f.window(), Qt::Key_Space);
        if (prompt) {
            QVERIFY(f.answerPromptByKeys(u"owner"_qs, kOwnerPassword));
            QVERIFY(f.keyboardBack());
        }
        QTRY_VERIFY_WITH_TIMEOUT(records() < before, kPasswordCheck);

        if (after == u"−"_qs) {
            QTRY_COMPARE(f.focused(), removeButton);
            return;
        }
        if (after == u"+"_qs) {
            QTRY_COMPARE(rows->property("count").toInt(), 0);
            QTRY_COMPARE(f.focused(), f.view.find(u"addButton"_qs));
            QVERIFY(f.focused()->property("visualFocus").toBool());
        } else {
            QTRY_VERIFY2(rowOfList(f.focused()), qPrintable(TabWalk::describe(f.focused())));
            QCOMPARE(f.focused()->property("index").toInt(), std::min(removed, rows->property("count").toInt() - 1));
        }
        QVERIFY(TabWalk::focusDrawn(f.focused()));
        QVERIFY2(f.currentPage()->isAncestorOf(f.focused()), qPrintable(TabWalk::describe(f.focused())));
    }

    // The report's export button lives with its service, longer than the page: the page taken away
    // by a reveal while the save panel is up takes the panel with it, answers the export as
    // cancelled, and the button works again.
    void exportAnsweredWhenItsPageGoes()
    {
        TemporaryDocuments documents;
        Rows f(true, Region::KH, [](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error)
                         && p.deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs),
                     qPrintable(error));
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        LocationAccessReportService* report = f.model->privacyProvider()->locationAccessReport();
        QQuickItem* row = f.view.find(report->name() + u"_Navigator"_qs);
        QVERIFY(row && row->isVisible());
        QVERIFY(f.scrollTo(row));
        f.machine.platform().prompts().answerNextPrompt(QString(), kOwnerPassword);
        QmlTestView::click(row);
        QQuickItem* exportButton = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((exportButton = f.view.find(u"ExportButton"_qs)) && exportButton->isEnabled(),
                                 kPasswordCheck);
        QmlTestView::click(exportButton);
        QTRY_VERIFY(SavePanelWindow::shown());
        QVERIFY(report->exportButton()->busy());

        f.model->revealElement(u"Privacy_Camera"_qs);
        QTRY_COMPARE(f.title(), u"Camera"_qs);
        QTRY_VERIFY(!SavePanelWindow::shown());
        QTRY_VERIFY(!report->exportButton()->busy());
        QVERIFY(!report->exportButton()->presenter()->property("active").toBool());
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    // Opens the page of the row by the keys (Tab to its row, Return) and Tabs round it: every
    // stop is drawn with its focus and scrolled into sight, the page's first control is one of
    // them, Tab goes down a list's rows as drawn; Alt+Left goes back to the list.
    static void walkPage(Rows& f, const QString& row, TabWalk::Heard heard = TabWalk::Heard::unchecked)
    {
        QVERIFY2(f.tabTo(row), qPrintable(TabWalk::describe(f.focused())));
        const QString label = f.focused()->property("text").toString();
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.depth(), 2, 10000);
        QCOMPARE(f.title(), label);
        QQuickItem* page = f.stack()->property("currentItem").value<QQuickItem*>();
        QVERIFY(page);
        // The page's passes wait on the machine's clock, which goes on as a person waits.
        QTRY_VERIFY2_WITH_TIMEOUT((f.machine.advance(std::chrono::milliseconds(250)), PendingLoads::shared().settled()),
                                  qPrintable(PendingLoads::shared().pending().join(u", "_qs)), 20000);
        QQuickItem* first = firstControl(page, true);  // none on a page that only shows a state
        QVERIFY(!first || usable(first));

        QStringList faults;
        const QList<QQuickItem*> stops = TabWalk::walk(f.window(), faults, 150, heard);
        QStringList names;
        for (const QQuickItem* stop : stops)
            names.append(TabWalk::describe(stop));
        QVERIFY2(!first || stops.contains(first),
                 qPrintable(TabWalk::describe(first) + u" is no stop of: "_qs + names.join(u", "_qs)));
        faults += TabWalk::outOfListOrder(stops);
        QVERIFY2(faults.isEmpty(), qPrintable(row + u":\n"_qs + faults.join(u'\n') + u"\nin: "_qs + names.join(u", "_qs)));

        QTest::keyClick(f.window(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(f.depth(), 1);
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestMainListRows)
#include "tst_MainListRows.moc"
