// The disk-encryption engine's Widgets sheets wear the pane's look and stand inside its window:
// opened from the Ostrem page as a person opens them, in a window of 720 × 820 and one of
// 480 × 600, each sheet stands a page margin in from the window's edges or more, on the sheet
// face of the pane, its buttons with the pane's faces and frames (the default one framed in the
// accent), read from the drawn sheet.

#include "PaneFixture.h"

#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {

const QByteArray kAdminPassword = "correct horse";
constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// The same colour but for rounding (and, `by` more, for the smoothing of a round edge).
bool near(const QColor& a, const QColor& b, int by = 3)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by && std::abs(a.blue() - b.blue()) <= by;
}

} // namespace

class TestEngineSheetLook : public QObject {
    Q_OBJECT

private slots:
    void engineSheetsWearTheLookInsideTheWindow()
    {
        PaneFixture f([](Simulated::SimulatedPlatform& p) {
            QString error;
            // The administrator can unlock the encrypted disk; pat, who has no password, cannot.
            QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error)
                         && p.directory().setFlag(u"admin"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error)
                         && p.directory().addUserWithoutPassword(u"pat"_qs, u"Pat Poe"_qs, false, &error)
                         && p.diskEncryption().setEnabled(true, &error),
                     qPrintable(error));
        });
        QQmlExpression read(qmlContext(f.view.root()), f.view.root(), u"Theme"_qs);
        theme = read.evaluate().value<QObject*>();
        QVERIFY(theme);
        // The offscreen platform says so, however often, of a Widgets window whose size constraints
        // change while it has a window of its own: not this test's matter.
        const QtMessageHandler passOn = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (!message.startsWith(u"This plugin does not support propagateSizeHints"_qs))
                    s_passOn(type, context, message);
            });
        s_passOn = passOn;
        const auto restore = qScopeGuard([passOn] { qInstallMessageHandler(passOn); });
        QVERIFY(f.reveal(u"Ostrem"_qs, u"MultiUsersWarningEnableUsers"_qs));

        // Over the encrypted disk: the users sheet, and the set-password sheet over it.
        for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
            resize(f, size);
            wearsTheLook(f, openedAfterThePrompt(f, u"MultiUsersWarningEnableUsers"_qs, u"multiUsersSheet"_qs));
            if (QTest::currentTestFailed())
                return;
            QVERIFY(PaneFixture::clickInWindow(u"Set Password…"_qs));
            QTRY_VERIFY(PaneFixture::shownDialog(u"setPasswordSheet"_qs));
            wearsTheLook(f, PaneFixture::shownDialog(u"setPasswordSheet"_qs));
            if (QTest::currentTestFailed())
                return;
            PaneFixture::shownDialog(u"setPasswordSheet"_qs)->findChild<QPushButton*>(u"cancelButton"_qs)->click();
            QTRY_VERIFY(!PaneFixture::shownDialog(u"setPasswordSheet"_qs));
            PaneFixture::shownDialog(u"multiUsersSheet"_qs)->findChild<QPushButton*>(u"multiUsersCancelButton"_qs)->click();
            QTRY_COMPARE_WITH_TIMEOUT(PaneFixture::windowsUp(), 0, kSlow);
        }

        // The disk decrypted meanwhile: the page, shown again, turns it on with the recovery sheet.
        QString error;
        QVERIFY2(f.machine.platform().diskEncryption().setEnabled(false, &error), qPrintable(error));
        QVERIFY(f.revealElsewhere());
        QVERIFY(f.reveal(u"Ostrem"_qs, u"Ostrem_Toggle_Button"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(f.view.find(u"Ostrem_Toggle_Button"_qs)->property("text").toString(), u"Turn On…"_qs, kSlow);
        for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
            resize(f, size);
            QTRY_VERIFY_WITH_TIMEOUT(f.onScreen(u"Ostrem_Toggle_Button"_qs)->isEnabled(), kSlow);
            wearsTheLook(f, openedAfterThePrompt(f, u"Ostrem_Toggle_Button"_qs, u"recoveryHostSheet"_qs));
            if (QTest::currentTestFailed())
                return;
            // Its Cancel before any key was made has none to take away, and says so.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing unlock UUID$"_qs));
            PaneFixture::shownDialog(u"recoveryHostSheet"_qs)->findChild<QPushButton*>(u"cancelButton"_qs)->click();
            QTRY_COMPARE_WITH_TIMEOUT(PaneFixture::windowsUp(), 0, kSlow);
        }
    }

private:
    QColor colour(const char* name) const { return theme->property(name).value<QColor>(); }

    // Clicks the page's control, answers the administrator's prompt it brings, and waits for the
    // sheet it opens (none when none came).
    static QDialog* openedAfterThePrompt(PaneFixture& f, const QString& control, const QString& sheet)
    {
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        f.click(control);
        QDialog* opened = nullptr;
        return QTest::qWaitFor([&] { return (opened = PaneFixture::shownDialog(sheet)) != nullptr; }, kSlow) ? opened : nullptr;
    }

    static void resize(PaneFixture& f, QSize size)
    {
        f.view.window()->resize(size);
        f.view.root()->setSize(QSizeF(size));
    }

    // The sheet stands inside the pane's window, a page margin in from its edges at least; its
    // face and buttons are drawn as the pane's.
    void wearsTheLook(PaneFixture& f, QDialog* sheet) const
    {
        QVERIFY(sheet);
        const QString name = sheet->objectName();
        const QRect window = f.view.window()->geometry();
        const int margin = theme->property("pageMargin").toInt();
        const QRect frame = sheet->geometry();  // where the composite of the windows draws it
        QVERIFY2(frame.left() >= window.left() + margin && frame.right() <= window.right() - margin,
                 qPrintable(u"%1 spans %2 to %3 in a window of %4"_qs.arg(name).arg(frame.left() - window.left())
                                .arg(frame.right() - window.left()).arg(window.width())));

        const QImage drawn = sheet->grab().toImage();
        const QColor ground(drawn.pixel(3, 3));
        QVERIFY2(near(ground, colour("dialogColor")), qPrintable(name + u": face "_qs + ground.name()));
        // Each button of the sheet: the pane's face and frame, the default one framed in the
        // accent; faded while it takes no input.
        int buttons = 0;
        for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->window() != sheet)
                continue;
            ++buttons;
            const QImage face = button->grab().toImage();
            const QColor edge(face.pixel(face.width() / 2, 0));
            const QColor inside(face.pixel(face.width() / 2, face.height() - 3));
            const char* expectedEdge = !button->isEnabled() ? "borderDisabled" : button->isDefault() ? "accent" : "buttonBorder";
            const char* expectedFace = button->isEnabled() ? "buttonFace" : "buttonFaceDisabled";
            QVERIFY2(near(edge, colour(expectedEdge), 12) && near(inside, colour(expectedFace)),
                     qPrintable(u"%1, “%2”: frame %3, face %4"_qs.arg(name, button->text(), edge.name(), inside.name())));
        }
        QVERIFY2(buttons >= 2, qPrintable(name));
    }

    QObject* theme = nullptr;
    static inline QtMessageHandler s_passOn = nullptr;
};

QTEST_MAIN(TestEngineSheetLook)
#include "tst_EngineSheetLook.moc"
