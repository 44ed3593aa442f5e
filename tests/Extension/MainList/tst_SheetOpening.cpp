// What a keyboard and screen-reader user meets as a sheet or a page opens, opened by the keys
// from the main list with the platform's accessibility on: the sheet is announced by its title,
// drawn or not, the focus starts on its first control and Tab goes through its content before
// the buttons at its foot; a page that opens puts the focus on its announced title, and Tab goes
// on from there into the page. A confirmation opens on Cancel and Tab goes through its buttons
// as they are drawn, whatever order they are declared in. The recovery key is read and taken away
// by the keys.

#include "ItemTreeDump.h"
#include "LogCapture.h"
#include "MainListRows.h"
#include "ScreenReader.h"
#include "TabWalk.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

namespace {

// The sheets up in the window: their frames, the popups' own items (not a tooltip's, which may
// show over a sheet while its control has the focus).
QList<QQuickItem*> shownSheets(QQuickItem* item)
{
    QList<QQuickItem*> shown;
    if (!item->isVisible())
        return shown;
    if (item->inherits("QQuickPopupItem"))
        return item->parent() && item->parent()->inherits("QQuickToolTip") ? shown : QList<QQuickItem*>{item};
    for (QQuickItem* child : item->childItems())
        shown += shownSheets(child);
    return shown;
}

// The first shown item under `item` of that objectName.
QQuickItem* shownNamed(QQuickItem* item, const QString& name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = shownNamed(child, name))
            return found;
    }
    return nullptr;
}

QAccessibleInterface* heard(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class TestSheetOpening : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void aSheetOpensOnItsFirstControl_data()
    {
        QTest::addColumn<QString>("row");      // the main list's row of the page; none: the list itself
        QTest::addColumn<QString>("control");  // what opens the sheet
        QTest::addColumn<QString>("title");    // the label in the sheet that draws its title; none: `heading`
        QTest::addColumn<QString>("heading");
        QTest::newRow("calendar options") << u"Calendars_Navigator"_qs << u"detailsButton"_qs << u"calendarOptionsTitle"_qs << QString();
        QTest::newRow("photos options") << u"Photos_Navigator"_qs << u"detailsButton"_qs << u"photosOptionsTitle"_qs << QString();
        QTest::newRow("location system services")
            << u"Location Services_Navigator"_qs << u"SystemServicesDetailsButton"_qs << u"SystemServicesHeader"_qs << QString();
        QTest::newRow("Advanced sheet, drawing no title") << QString() << u"AdvancedButton"_qs << QString() << u"Advanced"_qs;
    }
    void aSheetOpensOnItsFirstControl()
    {
        QFETCH(QString, row);
        QFETCH(QString, control);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        if (row.isEmpty())
            f.window()->requestActivate();
        else
            QVERIFY(f.openByKeys(row));
        QTRY_VERIFY(f.view.find(control));
        QVERIFY2(f.tabTo(control, 60), qPrintable(TabWalk::describe(f.focused())));
        QTest::keyClick(f.window(), Qt::Key_Space);
        QList<QQuickItem*> sheets;
        QTRY_COMPARE((sheets = shownSheets(f.window()->contentItem())).size(), 1);
        QQuickItem* sheet = sheets.first();

        // Announced as a window, by its title.
        if (!title.isEmpty()) {
            QQuickItem* drawn = shownNamed(sheet, title);
            QVERIFY(drawn);
            heading = drawn->property("text").toString();
        }
        QVERIFY(heard(sheet));
        QCOMPARE(heard(sheet)->role(), QAccessible::Dialog);
        QCOMPARE(heard(sheet)->text(QAccessible::Name), heading);

        // The focus on a control of the sheet, its first, drawn as a focus by the keys.
        QTRY_VERIFY2(f.focused() && sheet->isAncestorOf(f.focused()), qPrintable(TabWalk::describe(f.focused())));
        QQuickItem* first = f.focused();
        QVERIFY2(first->activeFocusOnTab(), qPrintable(TabWalk::describe(first)));
        // (The Advanced sheet's settings are read as it opens: until then, Help is its one control.)
        if (!title.isEmpty())
            QCOMPARE(first, sheet->nextItemInFocusChain(true));
        QVERIFY(first->property("visualFocus").toBool());

        // Tab goes through the content, then the footer's buttons (where it has some), then round:
        // once round, from the sheet's first stop on, no stop of the content after the footer's.
        const auto* footer = sheet->property("footer").value<QQuickItem*>();
        QList<QQuickItem*> round;
        for (QQuickItem* stop = first; round.isEmpty() || stop != first; stop = f.focused()) {
            QVERIFY(stop && sheet->isAncestorOf(stop));
            round << stop;
            QVERIFY(round.size() < 40);
            QTest::keyClick(f.window(), Qt::Key_Tab);
        }
        const qsizetype start = round.indexOf(sheet->nextItemInFocusChain(true));
        QVERIFY(start >= 0);
        std::rotate(round.begin(), round.begin() + start, round.end());
        QStringList order;
        bool inFooter = false;
        for (QQuickItem* stop : std::as_const(round)) {
            const bool stopInFooter = footer && footer->isAncestorOf(stop);
            order << TabWalk::describe(stop);
            QVERIFY2(stopInFooter || !inFooter, qPrintable(order.join(u", "_qs)));
            inFooter = stopInFooter;
        }
    }

    // A confirmation of a change that takes a restart, opened by the keys from its page: it opens
    // on Cancel, drawn with its focus, as every confirmation does; Tab goes on to the restart,
    // drawn right of Cancel, and Shift+Tab back.
    void aConfirmationOpensOnCancel_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("control");  // what asks for the change
        QTest::addColumn<bool>("asks");        // for an administrator first
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("Processor Trace turned off")
            << u"Developer Tools_Navigator"_qs << u"ProcessorTrace_Toggle"_qs << true
            << u"ProcessorTraceRestartAlertCancel"_qs << u"ProcessorTraceRestartAlertConfirm"_qs;
        QTest::newRow("Bastra Mode turned off") << u"Bastra Mode_Navigator"_qs << u"Bastra_Toggle"_qs << false
                                                << u"BastraModeTurnOffCancel"_qs << u"BastraModeTurnOffAndRestart"_qs;
    }
    void aConfirmationOpensOnCancel()
    {
        QFETCH(QString, row);
        QFETCH(QString, control);
        QFETCH(bool, asks);
        QFETCH(QString, cancel);
        QFETCH(QString, confirm);
        // Both on: a trace buffer in effect and asked for, and Bastra Mode.
        Rows f(true, Region::elsewhere, [](Simulated::SimulatedPlatform& p) {
            addAdmin(p);
            QString error;
            QVERIFY2(p.deviceRegistry().setTraceBuffer(4096, 4096, 4096, &error) && p.hardenedMode().setEnabled(true, &error),
                     qPrintable(error));
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(row));
        QTRY_VERIFY(f.shown(control) && f.onScreen(control)->isEnabled());
        QVERIFY2(f.tabTo(control, 60), qPrintable(TabWalk::describe(f.focused())));
        if (asks)
            f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* cancelButton = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((cancelButton = f.onScreen(cancel)) && cancelButton->isVisible(), kPasswordCheck);
        QTRY_COMPARE(f.focused(), cancelButton);
        QVERIFY(cancelButton->property("visualFocus").toBool());
        QQuickItem* confirmButton = f.onScreen(confirm);
        QVERIFY(confirmButton->mapToScene(QPointF()).x() > cancelButton->mapToScene(QPointF()).x());
        QTest::keyClick(f.window(), Qt::Key_Tab);
        QCOMPARE(f.focused(), confirmButton);
        QVERIFY(confirmButton->property("visualFocus").toBool());
        QTest::keyClick(f.window(), Qt::Key_Backtab);
        QCOMPARE(f.focused(), cancelButton);
    }

    // The recovery key, shown by the keys and written down as a person who uses a screen reader
    // does: "Show" pressed and the device owner's password given, the key is the sheet's first
    // stop, before "Done", heard as the recovery key with the key as its value, word by word in
    // the groups it is drawn in; Ctrl+C copies it. Neither the log nor the host's item tree holds
    // it; Return closes the sheet.
    void theRecoveryKeyIsReadAndCopiedByKeys()
    {
        Rows f(true, Region::elsewhere, [](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error), qPrintable(error));
            QVERIFY(p.deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs));
            p.featureFlags().setEnabled(u"Onvella"_qs, u"ostrem_by_default"_qs, true);
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(u"Ostrem_Navigator"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"OstremShowRecoveryKey"_qs) && f.onScreen(u"OstremShowRecoveryKey"_qs)->isEnabled(),
                                 kPasswordCheck);
        QVERIFY2(f.tabTo(u"OstremShowRecoveryKey"_qs, 30), qPrintable(TabWalk::describe(f.focused())));
        LogCapture log;
        f.machine.platform().prompts().answerNextPrompt(QString(), kOwnerPassword);
        QTest::keyClick(f.window(), Qt::Key_Space);
        QQuickItem* key = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((key = shownNamed(f.window()->contentItem(), u"RecoveryKeyText"_qs))
                                     && !key->property("text").toString().isEmpty(),
                                 kPasswordCheck);
        const QString recoveryKey = key->property("text").toString();
        QQuickItem* done = shownNamed(f.window()->contentItem(), u"RecoveryKeyDone"_qs);
        QVERIFY(done);
        const QList<QQuickItem*> sheets = shownSheets(f.window()->contentItem());
        QCOMPARE(sheets.size(), 1);

        // Tab: the key, "Done", the key again.
        QTRY_VERIFY2(f.focused() == key, qPrintable(TabWalk::describe(f.focused())));
        QTest::keyClick(f.window(), Qt::Key_Tab);
        QVERIFY2(f.focused() == done, qPrintable(TabWalk::describe(f.focused())));
        QTest::keyClick(f.window(), Qt::Key_Tab);
        QVERIFY2(f.focused() == key, qPrintable(TabWalk::describe(f.focused())));

        // Heard: walking the sheet meets it, focused, read-only, named, with the key as its value.
        QAccessibleInterface* spoken = heard(key);
        QVERIFY(spoken);
        QVERIFY(ScreenReader::reaches(heard(sheets.first()), key));
        QCOMPARE(spoken->role(), QAccessible::EditableText);
        QCOMPARE(spoken->text(QAccessible::Name), u"Recovery key"_qs);
        QCOMPARE(spoken->text(QAccessible::Value), recoveryKey);
        QVERIFY(spoken->state().readOnly && spoken->state().focused);
        QCOMPARE(heard(f.window())->focusChild(), spoken);
        QAccessibleTextInterface* words = spoken->textInterface();
        QVERIFY(words);
        int start = -1;
        int end = -1;
        QCOMPARE(words->textAtOffset(0, QAccessible::WordBoundary, &start, &end), recoveryKey.section(u'-', 0, 0));

        // Ctrl+C: the whole key, with nothing selected; the part selected by the keys.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(f.window(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), recoveryKey);
        QTest::keyClick(f.window(), Qt::Key_Home);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(f.window(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(f.window(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), recoveryKey.left(4));
        QGuiApplication::clipboard()->clear();

        // Kept to the sheet that draws it: out of the log and the item tree.
        const QByteArray tree = QJsonDocument(dumpWindows(f.window())).toJson();
        QVERIFY(tree.contains("RecoveryKeyText"));
        QVERIFY(!tree.contains(recoveryKey.toUtf8()));
        for (const QString& line : log.messages())
            QVERIFY2(!line.contains(recoveryKey), qPrintable(line));

        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_VERIFY(!key->isVisible());
    }

    // A page opened by the keys: the focus where its title is heard, and Tab goes into the page.
    void aPageOpensOnItsTitle()
    {
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        QVERIFY(f.openByKeys(u"Calendars_Navigator"_qs));
        QTRY_VERIFY(f.focused());
        QAccessibleInterface* focus = heard(f.window())->focusChild();
        QVERIFY2(focus && focus->object() == f.view.find(u"NavigationTitle"_qs), qPrintable(TabWalk::describe(f.focused())));
        QCOMPARE(focus->text(QAccessible::Name), u"Calendars"_qs);
        QCOMPARE(f.title(), u"Calendars"_qs);

        QTest::keyClick(f.window(), Qt::Key_Tab);
        QQuickItem* page = f.stack()->property("currentItem").value<QQuickItem*>();
        QVERIFY2(page->isAncestorOf(f.focused()), qPrintable(TabWalk::describe(f.focused())));
    }
};

QTEST_MAIN(TestSheetOpening)
#include "tst_SheetOpening.moc"
