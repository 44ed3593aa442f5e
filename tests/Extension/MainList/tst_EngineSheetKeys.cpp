// The disk-encryption engine's users sheet by the keys, as a screen reader hears it: announced by
// the words at its head, its list of users named, with the focus on one of its controls as it
// opens, and Tab through each user's button before the sheet's own Cancel and OK.

#include "PaneFixture.h"

#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kAdminPassword = "correct horse";
constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// What a stop is known by: a button's title, else its objectName.
QString stopName(const QWidget* widget)
{
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button ? button->text() : widget->objectName();
}

} // namespace

class TestEngineSheetKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void theUsersSheetByTheKeys()
    {
        PaneFixture f([](Simulated::SimulatedPlatform& p) {
            QString error;
            // An encrypted disk the administrator unlocks; pat has no password yet.
            QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error)
                         && p.directory().setFlag(u"admin"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error)
                         && p.diskEncryption().setEnabled(true, &error)
                         && p.directory().addUserWithoutPassword(u"pat"_qs, u"Pat Poe"_qs, false, &error),
                     qPrintable(error));
            Simulated::SimulatedDirectoryService::PasswordPolicy policy;
            policy.requiresDigit = true;
            QVERIFY2(p.directory().setPasswordPolicy(policy, &error), qPrintable(error));
        });
        const QString button = u"Ostrem_Toggle_Button"_qs;
        QVERIFY(f.reveal(u"Ostrem"_qs, button));
        QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"MultiUsersWarningEnableUsers"_qs), kSlow);
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        f.click(u"MultiUsersWarningEnableUsers"_qs);
        QDialog* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = PaneFixture::shownDialog(u"multiUsersSheet"_qs)), kSlow);

        const QString message = u"A user can unlock the disk only after entering their own password here."_qs;
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(sheet);
        QVERIFY(heard);
        QCOMPARE(heard->text(QAccessible::Name), message);

        // Its list of users is named.
        const auto* users = sheet->findChild<QListView*>(u"multiUsersTable"_qs);
        QVERIFY(users);
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QListView*>(users))->text(QAccessible::Name), u"Users"_qs);

        QTRY_VERIFY(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
        QStringList stops;
        for (QWidget* stop = QApplication::focusWidget(); stop && !stops.contains(stopName(stop));
             stop = QApplication::focusWidget()) {
            QVERIFY(sheet->isAncestorOf(stop));
            stops << stopName(stop);
            QTest::keyClick(stop, Qt::Key_Tab);
        }
        QVERIFY2(stops.contains(u"Set Password…"_qs) && stops.contains(u"Cancel"_qs), qPrintable(stops.join(u", "_qs)));
        QVERIFY2(stops.indexOf(u"Set Password…"_qs) < stops.indexOf(u"Cancel"_qs), qPrintable(stops.join(u", "_qs)));

        // Over it, the set-password sheet and the engine's alert when the password is refused:
        // each announced, with the focus on a control of its own.
        for (int presses = 0; presses < stops.size() && stopName(QApplication::focusWidget()) != u"Set Password…"_qs; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(stopName(QApplication::focusWidget()), u"Set Password…"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QDialog* setPassword = nullptr;
        QTRY_VERIFY((setPassword = PaneFixture::shownDialog(u"setPasswordSheet"_qs)));
        QCOMPARE(QAccessible::queryAccessibleInterface(setPassword)->text(QAccessible::Name), u"Set Password"_qs);
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), u"newUserPassword"_qs);
        for (int field = 0; field < 2; ++field) {
            QTest::keyClicks(QApplication::focusWidget(), u"no digits"_qs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(PaneFixture::clickInWindow(u"OK"_qs));
        const QString refused = u"The password for the account “Pat Poe” was not changed."_qs;
        QTRY_VERIFY_WITH_TIMEOUT(PaneFixture::windowShows(refused), kSlow);
        QWidget* alert = QApplication::activeModalWidget();
        QVERIFY(alert && alert != setPassword);
        QCOMPARE(QAccessible::queryAccessibleInterface(alert)->text(QAccessible::Name), refused);
        QTRY_VERIFY(QApplication::focusWidget() && alert->isAncestorOf(QApplication::focusWidget()));

        QVERIFY(f.revealElsewhere());
        QTRY_COMPARE(PaneFixture::windowsUp(), 0);
    }
};

QTEST_MAIN(TestEngineSheetKeys)
#include "tst_EngineSheetKeys.moc"
