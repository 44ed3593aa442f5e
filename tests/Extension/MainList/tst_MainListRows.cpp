// Every row of the main list, clicked as a person clicks it: the rows shown and their order, each
// row's page with its title and a first control that can be used, no script error on the way, and
// Back to the list. The same road by the keys alone: every stop of Tab drawn with its focus and
// scrolled into sight, rows opened with Return, an app's row selected and removed.

#include "MainListRows.h"
#include "RenderedContrast.h"

#include "Export/JSONDataExportButton.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Support/AlertManager.h"

#include <QImage>
#include <QTest>

namespace {

// The first control of a page that takes input, depth first: a button, switch, picker or field
// that is drawn and enabled (a row a profile manages is shown disabled, on purpose).
QQuickItem* firstControl(QQuickItem* item)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")
                         || item->inherits("QQuickTextInput") || item->inherits("QQuickSpinBox");
    if (control && item->width() > 0 && item->height() > 0)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = firstControl(child))
            return found;
    }
    return nullptr;
}

// Whether the whole of the item is on screen: inside the window and inside every item that clips
// what it holds.
bool inSight(const QQuickItem* item)
{
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QRectF(QPointF(), item->window()->size()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
        return false;
    for (const QQuickItem* holder = item->parentItem(); holder; holder = holder->parentItem()) {
        const QRectF room = holder->mapRectToScene(QRectF(0, 0, holder->width(), holder->height()));
        if (holder->clip() && !room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
            return false;
    }
    return true;
}

// The room around a control that its focus frame may take.
constexpr int kFocusRoom = 6;

QString describe(const QQuickItem* item)
{
    return item ? item->objectName() + u" ("_qs + QString::fromLatin1(item->metaObject()->className()) + u')' : u"nothing"_qs;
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
    // reveal has scrolled the list down: each control, once it has the focus, is wholly on screen
    // and drawn otherwise than when the focus has gone on (read from the window's pixels), rows
    // and buttons as much as switches, links and pickers.
    void everyTabStopIsDrawnAndShown()
    {
        Rows f(true, Region::elsewhere, {}, QSize(800, 600));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QQuickItem* form = f.view.find(u"MainSettingsForm"_qs);
        f.model->privateRevealElement(u"Security"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(form->property("contentY").toReal() > 0, 20000);
        f.window()->requestActivate();

        QList<QQuickItem*> stops;
        QStringList faults;
        QQuickItem* last = nullptr;
        QImage lastFocused;
        for (int presses = 0; presses < 100; ++presses) {
            QTest::keyClick(f.window(), Qt::Key_Tab);
            QQuickItem* now = f.focused();
            if (last && last != now && inSight(last)) {
                const int differing = differingPixels(lastFocused, renderedRegion(last, kFocusRoom));
                if (differing < 20)
                    faults.append(describe(last) + u": the focus is not drawn (%1 pixels differ)"_qs.arg(differing));
            }
            if (!now || stops.contains(now))
                break;
            stops.append(now);
            last = inSight(now) ? now : nullptr;
            if (!last)
                faults.append(describe(now) + u": focused out of sight, at %1 in a window of %2"_qs
                                                  .arg(now->mapToScene({}).y()).arg(f.window()->height()));
            else
                lastFocused = renderedRegion(now, kFocusRoom);
        }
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

    // An app's row of a page with a list that adds and removes apps, chosen with the keys alone:
    // Space opens the page from its row, Tab reaches a row of the list, Down selects the next one
    // (Space the focused one), Tab goes on to "−" and Space removes the app's record from the store.
    void appRowSelectedAndRemovedByKeys_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("key");  // selects a row: Down the next one, Space the focused one
        QTest::newRow("list, Down") << u"Accessibility_Navigator"_qs << u"appList"_qs << int(Qt::Key_Down);
        QTest::newRow("tree, Space") << u"Files & Folders_Navigator"_qs << u"treeRows"_qs << int(Qt::Key_Space);
    }
    void appRowSelectedAndRemovedByKeys()
    {
        QFETCH(QString, row);
        QFETCH(QString, list);
        QFETCH(int, key);
        Rows f(true, Region::elsewhere, [](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error), qPrintable(error));
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        const auto records = [&f] {
            QString out;
            return f.machine.dovractl({u"konsa"_qs, u"list"_qs}, &out) == 0 ? out.count(u'\n') : -1;
        };
        const qsizetype before = records();
        QVERIFY(before > 0);
        f.window()->requestActivate();
        QVERIFY(f.tabTo(row));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QTRY_COMPARE(f.depth(), 2);
        QQuickItem* rows = nullptr;
        QTRY_VERIFY((rows = f.view.find(list)) && rows->property("count").toInt() > 0);
        QVERIFY(f.tabInto(rows));
        QQuickItem* remove = f.view.find(u"removeButton"_qs);
        QVERIFY(remove && !remove->isEnabled());
        QTest::keyClick(f.window(), Qt::Key(key));
        QTRY_VERIFY(remove->isEnabled());
        QVERIFY(f.tabTo(u"removeButton"_qs));
        f.machine.platform().prompts().answerNextPrompt(u"owner"_qs, kOwnerPassword);
        QTest::keyClick(f.window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(records() < before, kPasswordCheck);
    }

    // The report's export button lives with its service, longer than the page: the page taken away
    // by a reveal while the save dialog is up answers the export as cancelled, and the button
    // works again.
    void exportAnsweredWhenItsPageGoes()
    {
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
        QObject* dialog = f.view.root()->findChild<QObject*>(u"ExportSaveSheet"_qs);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(report->exportButton()->busy());

        f.model->revealElement(u"Privacy_Camera"_qs);
        QTRY_COMPARE(f.title(), u"Camera"_qs);
        QTRY_VERIFY(!report->exportButton()->busy());
        QVERIFY(!report->exportButton()->presenter()->property("active").toBool());
    }
};

QTEST_MAIN(TestMainListRows)
#include "tst_MainListRows.moc"
