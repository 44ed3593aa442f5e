// Where the keyboard's focus goes when a window over a page goes, by the keys alone: back on the
// control that opened it, with its ring drawn (read from the pixels), after a sheet, a page opened
// from a page, an app's context menu and the platform's password prompt; after a window that
// comes once that prompt was answered in its own window, and the control's own waiting on it;
// and a focused row that the wheel scrolled away keeps its place in Tab's order.

#include "MainListRows.h"
#include "TabWalk.h"

#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Support/AlertManager.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

enum class Window { calendarOptions, photosOptions, pageOverPage, passwordPrompt, menuEscape, menuReturn };

// The roads through a window that comes after the platform's prompt, or after it was cancelled.
enum class Road { openPanel, openPanelAdds, extensionsApproval, recoveryKey, usersSheet, usersSheetCancel, usersPromptCancelled };

// Whether the focus is drawn on the control, as its own drawing says: a control draws its focus
// where it came by the keyboard; a list's row whenever it has it.
bool showsFocus(const QQuickItem* control)
{
    const QVariant visual = control->property("visualFocus");
    return control->hasActiveFocus() && (!visual.isValid() || visual.toBool());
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
Q_DECLARE_METATYPE(Road)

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
        QTest::newRow("context menu of a switch, Escape") << Window::menuEscape << u"Camera_Navigator"_qs << u"Meetly_Toggle"_qs;
        QTest::newRow("context menu of a switch, Return") << Window::menuReturn << u"Camera_Navigator"_qs << u"Meetly_Toggle"_qs;
        QTest::newRow("context menu of a list's row, Escape")
            << Window::menuEscape << u"Accessibility_Navigator"_qs << u"Linewright_Row"_qs;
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
        QVERIFY2(f.tabTo(control, 40), qPrintable(TabWalk::describe(f.focused())));
        QQuickItem* opener = f.focused();
        QVERIFY(showsFocus(opener));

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
        case Window::menuEscape:
        case Window::menuReturn: {
            QTest::keyClick(f.window(), Qt::Key_Menu);
            QQuickItem* reveal = nullptr;
            QTRY_VERIFY((reveal = f.view.find(u"revealInFileBrowser"_qs)) && reveal->isVisible());
            QTest::keyClick(f.window(), window == Window::menuEscape ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY(!f.view.find(u"revealInFileBrowser"_qs));
            break;
        }
        }
        QTRY_COMPARE(f.focused(), opener);
        QVERIFY(showsFocus(opener));
        QVERIFY(TabWalk::focusDrawn(opener));
    }

    // A window that comes once the platform's prompt was answered in its own window, as a person
    // answers it (that window has the keyboard, the password is typed, Return; the desktop gives
    // the keyboard back to the pane's window a moment later), and the control that asked, which
    // waits disabled meanwhile: the window opens on a control drawn with its focus, and once it
    // has gone by the keys, the control that opened it has the focus again with its ring. The
    // app chosen in the open panel is stored, and the focus goes back to "+" all the same.
    void focusComesBackAfterAPromptInItsWindow_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("row");     // the main list's row of the page; none: the list itself
        QTest::addColumn<QString>("opener");  // what opens the prompt
        QTest::newRow("open panel, Escape") << Road::openPanel << u"Accessibility_Navigator"_qs << u"addButton"_qs;
        QTest::newRow("open panel, an app added") << Road::openPanelAdds << u"Accessibility_Navigator"_qs << u"addButton"_qs;
        QTest::newRow("extensions approval, Escape")
            << Road::extensionsApproval << QString() << u"SystemExtensionsDetailsButton"_qs;
        QTest::newRow("recovery key, Done") << Road::recoveryKey << u"Ostrem_Navigator"_qs << u"OstremShowRecoveryKey"_qs;
        QTest::newRow("Enable Users…, the users sheet's Escape")
            << Road::usersSheet << u"Ostrem_Navigator"_qs << u"MultiUsersWarningEnableUsers"_qs;
        QTest::newRow("Enable Users…, the users sheet's Cancel")
            << Road::usersSheetCancel << u"Ostrem_Navigator"_qs << u"MultiUsersWarningEnableUsers"_qs;
        QTest::newRow("Enable Users…, the prompt's Escape")
            << Road::usersPromptCancelled << u"Ostrem_Navigator"_qs << u"MultiUsersWarningEnableUsers"_qs;
    }
    void focusComesBackAfterAPromptInItsWindow()
    {
        QFETCH(Road, road);
        QFETCH(QString, row);
        QFETCH(QString, opener);
        const bool users = road == Road::usersSheet || road == Road::usersSheetCancel || road == Road::usersPromptCancelled;
        Rows f(true, Region::elsewhere, [road, users](Simulated::SimulatedPlatform& p) {
            addAdmin(p);
            QString error;
            if (road == Road::extensionsApproval)
                QVERIFY(p.defaults().setValue(u"com.orvane.preference.security"_qs, u"MockExtensions"_qs, true));
            // An encrypted disk: its recovery key the administrator may see; or, where users
            // cannot unlock it, the button that lets them (the administrator can; pat, without a
            // password, cannot).
            // (The key is shown on the page's switch layout.)
            if (road == Road::recoveryKey)
                QVERIFY2(p.deviceFacts().setFact(u"ConsoleUser"_qs, u"admin"_qs) && p.diskEncryption().setEnabled(true, &error)
                             && p.featureFlags().setEnabled(u"Onvella"_qs, u"ostrem_by_default"_qs, true, &error),
                         qPrintable(error));
            if (users)
                QVERIFY2(p.directory().setFlag(u"admin"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error)
                             && p.diskEncryption().setEnabled(true, &error)
                             && p.directory().addUserWithoutPassword(u"pat"_qs, u"Pat Poe"_qs, false, &error),
                         qPrintable(error));
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        if (row.isEmpty())
            f.window()->requestActivate();
        else
            QVERIFY(f.openByKeys(row));
        QTRY_VERIFY_WITH_TIMEOUT(f.shown(opener) && f.onScreen(opener)->isEnabled(), kPasswordCheck);
        QVERIFY2(f.tabTo(opener), qPrintable(TabWalk::describe(f.focused())));
        QQuickItem* control = f.focused();
        const auto accessibility = [&f] {
            QString out;
            f.machine.dovractl({u"konsa"_qs, u"list"_qs, u"kKonsaServiceAccessibility"_qs}, &out);
            return out.count(u'\n');
        };
        const qsizetype granted = accessibility();

        QTest::keyClick(f.window(), Qt::Key_Space);
        if (road == Road::usersPromptCancelled) {
            QVERIFY(f.cancelPromptByKeys());
            QVERIFY(f.keyboardBack());
        } else {
            QVERIFY(f.answerPromptByKeys(u"admin"_qs, kAdminPassword));
        }
        if (road == Road::usersSheet || road == Road::usersSheetCancel) {
            // The engine's users sheet, a window of its own that has the keyboard.
            QDialog* sheet = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((sheet = Rows::shownDialog(u"multiUsersSheet"_qs)), kPasswordCheck);
            QTRY_VERIFY(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
            if (road == Road::usersSheet) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                // Tab to its Cancel, then Space.
                for (int presses = 0; presses < 10 && QApplication::focusWidget()->objectName() != u"multiUsersCancelButton"_qs; ++presses)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->objectName(), u"multiUsersCancelButton"_qs);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            }
            QTRY_VERIFY(!sheet->isVisible());
            QVERIFY(f.keyboardBack());
        }
        if (!users) {
            // A sheet of the pane's, which opens on a control drawn with its focus.
            const QString sheetName = road == Road::extensionsApproval ? u"MultipleExtensionsApprovalSheet"_qs
                                      : road == Road::recoveryKey      ? u"RecoveryKeyView"_qs
                                                                       : u"openPanel"_qs;
            QObject* sheet = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((sheet = f.view.root()->findChild<QObject*>(sheetName)) && sheet->property("opened").toBool(),
                                     kPasswordCheck);
            QVERIFY(f.keyboardBack());
            auto* frame = sheet->property("contentItem").value<QQuickItem*>()->parentItem();
            // (The panel's list has the focus once its apps have come.)
            QQuickItem* holder = road == Road::openPanel || road == Road::openPanelAdds ? f.view.find(u"openPanelEntries"_qs) : frame;
            QTRY_VERIFY2(f.focused() && holder->isAncestorOf(f.focused()), qPrintable(TabWalk::describe(f.focused())));
            QTRY_VERIFY2(showsFocus(f.focused()), qPrintable(TabWalk::describe(f.focused())));
            if (road == Road::openPanelAdds) {
                // The second app, which has no grant yet.
                QTest::keyClick(f.window(), Qt::Key_Down);
                QTest::keyClick(f.window(), Qt::Key_Return);
            } else {
                QTest::keyClick(f.window(), road == Road::recoveryKey ? Qt::Key_Return : Qt::Key_Escape);
            }
            QTRY_VERIFY(!sheet->property("visible").toBool());
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.focused(), control, kPasswordCheck);
        QVERIFY(showsFocus(control));
        QVERIFY(TabWalk::focusDrawn(control));
        if (road == Road::openPanelAdds)
            QTRY_COMPARE(accessibility(), granted + 1);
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
