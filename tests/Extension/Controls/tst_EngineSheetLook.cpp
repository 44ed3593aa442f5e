// The Widgets windows over the pane wear its look and stand inside its window: the disk-encryption
// engine's sheets and alerts, the platform's password prompts and the significant-locations sheet,
// opened as a person opens them, in a window of 720 × 820 and one of 480 × 600. Read from the
// drawn window: each stands a page margin in from the window's edges or more, on the sheet face of
// the pane, its content the dialog padding in from its edges, its buttons with the pane's faces
// and frames (the default one framed in the accent, on the right after Cancel), the look's focus
// ring around the button or radio button the keys reach; a list as tall as its rows with a
// separator between them, a sheet as tall as the page it shows, an alert as wide as the pane's
// alerts with its title bold and not indented, a problem in the colour of destructive words, and
// the sheet under another shaded.

#include "PaneFixture.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QTest>

namespace {

const QByteArray kAdminPassword = "correct horse";
constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

// The same colour but for rounding (and, `by` more, for the smoothing of a round edge).
bool near(const QColor& a, const QColor& b, int by = 3)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by && std::abs(a.blue() - b.blue()) <= by;
}

QString describe(const QRect& r)
{
    return u"(%1, %2) %3×%4"_qs.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether the widget is part of a list's row (which the list's check reads).
bool inList(const QWidget* widget)
{
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(holder))
            return true;
    }
    return false;
}

// Where the widget is drawn inside its window.
QRect inWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
}

// The colour of the words the label draws: the pixel that stands out most from the window's face.
QColor ink(const QLabel* label, const QColor& face)
{
    const QImage drawn = label->window()->grab(inWindow(label)).toImage();
    QColor found = face;
    int most = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel(drawn.pixel(x, y));
            const int apart = std::abs(pixel.red() - face.red()) + std::abs(pixel.green() - face.green())
                              + std::abs(pixel.blue() - face.blue());
            if (apart > most) {
                most = apart;
                found = pixel;
            }
        }
    }
    return found;
}

// The offscreen platform says so, however often, of a Widgets window whose size constraints
// change while it has a window of its own: not these tests' matter.
QtMessageHandler s_passOn = nullptr;
void passOnAllButSizeHints(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(u"This plugin does not support propagateSizeHints"_qs))
        s_passOn(type, context, message);
}

} // namespace

class TestEngineSheetLook : public QObject {
    Q_OBJECT

private slots:
    void init() { s_passOn = qInstallMessageHandler(passOnAllButSizeHints); }
    void cleanup() { qInstallMessageHandler(s_passOn); }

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
        QVERIFY(f.reveal(u"Ostrem"_qs, u"MultiUsersWarningEnableUsers"_qs));

        // Over the encrypted disk: the users sheet, the set-password sheet over it, and the
        // question that turns the disk's encryption off.
        for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
            f.resize(size);
            QDialog* users = openedAfterThePrompt(f, u"MultiUsersWarningEnableUsers"_qs, u"multiUsersSheet"_qs);
            QVERIFY(users);
            wearsTheLook(f, users);
            listOfRows(f, users->findChild<QListView*>(u"multiUsersTable"_qs));
            ringsWhatTheKeysReach<QPushButton>(f, users);
            if (QTest::currentTestFailed())
                return;

            QVERIFY(PaneFixture::clickInWindow(u"Set Password…"_qs));
            QDialog* setPassword = nullptr;
            QTRY_VERIFY((setPassword = PaneFixture::shownDialog(u"setPasswordSheet"_qs)));
            wearsTheLook(f, setPassword);
            shadedUnder(f, users, users->findChild<QPushButton*>(u"multiUsersOKButton"_qs));
            // Passwords that differ: what the sheet says is a problem.
            QTest::keyClicks(setPassword->findChild<QLineEdit*>(u"newUserPassword"_qs), u"first1"_qs);
            QTest::keyClicks(setPassword->findChild<QLineEdit*>(u"newUserPasswordVerify"_qs), u"second2"_qs);
            QTest::mouseClick(setPassword->findChild<QPushButton*>(u"okButton"_qs), Qt::LeftButton);
            auto* warning = setPassword->findChild<QLabel*>(u"passwordWarn"_qs);
            QTRY_COMPARE(warning->text(), u"The passwords do not match."_qs);
            const QColor drawn = ink(warning, f.colour("dialogColor"));
            QVERIFY2(near(drawn, f.colour("destructive"), 40), qPrintable(u"the problem drawn in "_qs + drawn.name()));
            if (QTest::currentTestFailed())
                return;
            setPassword->findChild<QPushButton*>(u"cancelButton"_qs)->click();
            QTRY_VERIFY(!PaneFixture::shownDialog(u"setPasswordSheet"_qs));
            users->findChild<QPushButton*>(u"multiUsersCancelButton"_qs)->click();
            QTRY_COMPARE_WITH_TIMEOUT(PaneFixture::windowsUp(), 0, kSlow);

            f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
            f.click(u"Ostrem_Toggle_Button"_qs);
            QMessageBox* question = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((question = shownAlert()), kSlow);
            QCOMPARE(question->text(), u"Are you sure you want to turn off Ostrem?"_qs);
            wearsTheLook(f, question);
            alertForm(f, question);
            if (QTest::currentTestFailed())
                return;
            question->findChild<QPushButton*>(u"Cancel"_qs)->click();
            QTRY_COMPARE_WITH_TIMEOUT(PaneFixture::windowsUp(), 0, kSlow);
        }

        // The disk decrypted meanwhile: the page, shown again, turns it on with the recovery sheet.
        QString error;
        QVERIFY2(f.machine.platform().diskEncryption().setEnabled(false, &error), qPrintable(error));
        QVERIFY(f.revealElsewhere());
        QVERIFY(f.reveal(u"Ostrem"_qs, u"Ostrem_Toggle_Button"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(f.view.find(u"Ostrem_Toggle_Button"_qs)->property("text").toString(), u"Turn On…"_qs, kSlow);
        for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
            f.resize(size);
            QTRY_VERIFY_WITH_TIMEOUT(f.onScreen(u"Ostrem_Toggle_Button"_qs)->isEnabled(), kSlow);
            QDialog* recovery = openedAfterThePrompt(f, u"Ostrem_Toggle_Button"_qs, u"recoveryHostSheet"_qs);
            QVERIFY(recovery);
            wearsTheLook(f, recovery);
            ringsWhatTheKeysReach<QRadioButton>(f, recovery);
            // As tall as the page it shows: its last choice just above the buttons.
            const QRect lastChoice = inWindow(recovery->findChild<QRadioButton*>(u"recoveryRadioButtonsViewRow1"_qs));
            const QRect buttons = inWindow(recovery->findChild<QPushButton*>(u"continueButton"_qs));
            QVERIFY2(buttons.top() - lastChoice.bottom() <= 2 * f.metric("contentSpacing"),
                     qPrintable(u"%1 px between the last choice and the buttons"_qs.arg(buttons.top() - lastChoice.bottom())));
            if (QTest::currentTestFailed())
                return;
            // Its Cancel before any key was made has none to take away, and says so.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing unlock UUID$"_qs));
            recovery->findChild<QPushButton*>(u"cancelButton"_qs)->click();
            QTRY_COMPARE_WITH_TIMEOUT(PaneFixture::windowsUp(), 0, kSlow);
        }
    }

    // The platform's prompts, the administrator's and the owner's check, over the pane's window.
    void thePromptsWearTheLookOverTheWindow()
    {
        PaneFixture f([](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error)
                         && p.deviceFacts().setFact(u"ConsoleUser"_qs, u"admin"_qs)
                         && p.intelligenceReport().setEligible(true, &error)
                         && p.intelligenceReport().setDuration(900, &error),
                     qPrintable(error));
        });
        struct Road {
            QString key;
            QString control;
        };
        // The administrator's prompt of the Ostrem page; the owner's check of the report's export.
        for (const Road& road : {Road{u"Ostrem"_qs, u"Ostrem_Toggle_Button"_qs},
                                 Road{u"Privacy_OrvaneIntelligenceReport"_qs, u"ExportButton"_qs}}) {
            QVERIFY(f.reveal(road.key, road.control));
            for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
                f.resize(size);
                QTRY_VERIFY_WITH_TIMEOUT(f.onScreen(road.control)->isEnabled(), kSlow);
                f.click(road.control);
                QTRY_VERIFY2(f.promptShown(), qPrintable(road.key + u": no prompt over the pane's window"_qs));
                QDialog* prompt = f.machine.platform().prompts().dialog(f.window());
                QVERIFY(prompt);
                wearsTheLook(f, prompt);
                alertForm(f, prompt);
                ringsWhatTheKeysReach<QPushButton>(f, prompt);
                if (QTest::currentTestFailed())
                    return;
                prompt->findChild<QPushButton*>(u"cancelButton"_qs)->click();
                QTRY_COMPARE(PaneFixture::windowsUp(), 0);
            }
        }
    }

    void significantLocationsWearTheLook()
    {
        PaneFixture f;
        QVERIFY(f.reveal(u"Privacy_LocationServices"_qs, u"SystemServicesDetailsButton"_qs));
        for (const QSize size : {QSize(720, 820), QSize(480, 600)}) {
            f.resize(size);
            QVERIFY(f.open(u"SystemServicesDetailsButton"_qs, u"SystemServicesList"_qs));
            QTRY_VERIFY(f.shown(u"detailsButton"_qs) && f.onScreen(u"detailsButton"_qs)->isEnabled());
            f.click(u"detailsButton"_qs);
            QDialog* sheet = nullptr;
            QTRY_VERIFY((sheet = PaneFixture::shownDialog(u"SignificantLocationsSettings"_qs)));
            wearsTheLook(f, sheet);
            listOfRows(f, sheet->findChild<QListView*>(u"places"_qs));
            if (QTest::currentTestFailed())
                return;
            sheet->accept();
            QTRY_COMPARE(PaneFixture::windowsUp(), 0);
            f.click(u"SystemServicesDone"_qs);
            QTRY_VERIFY(!f.shown(u"SystemServicesList"_qs));
        }
    }

private:
    // Clicks the page's control, answers the administrator's prompt it brings, and waits for the
    // sheet it opens (none when none came).
    static QDialog* openedAfterThePrompt(PaneFixture& f, const QString& control, const QString& sheet)
    {
        f.machine.platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        f.click(control);
        QDialog* opened = nullptr;
        return QTest::qWaitFor([&] { return (opened = PaneFixture::shownDialog(sheet)) != nullptr; }, kSlow) ? opened : nullptr;
    }

    static QMessageBox* shownAlert()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // The window stands inside the pane's window, a page margin in from its edges at least; its
    // face and buttons are drawn as the pane's, its content the dialog padding in from its edges.
    static void wearsTheLook(PaneFixture& f, QWidget* sheet)
    {
        QVERIFY(sheet);
        const QString name = sheet->objectName();
        const QRect window = f.window()->geometry();
        const int margin = int(f.metric("pageMargin"));
        const QRect frame = sheet->geometry();  // where the composite of the windows draws it
        QVERIFY2(frame.left() >= window.left() + margin && frame.right() <= window.right() - margin
                     && frame.top() >= window.top() + margin && frame.bottom() <= window.bottom() - margin,
                 qPrintable(u"%1 stands at %2 in a window at %3"_qs.arg(name, describe(frame), describe(window))));

        const QImage drawn = sheet->grab().toImage();
        const QColor ground(drawn.pixel(3, 3));
        QVERIFY2(near(ground, f.colour("dialogColor")), qPrintable(name + u": face "_qs + ground.name()));

        // What the window shows stands the padding in from its edges; its buttons close it up on
        // the right and at the foot.
        const int padding = int(f.metric("dialogPadding"));
        const QRect inside = sheet->rect().adjusted(padding, padding, -padding, -padding);
        QRect content;
        for (QWidget* shown : sheet->findChildren<QWidget*>()) {
            const bool drawsSomething = qobject_cast<QAbstractButton*>(shown) || qobject_cast<QLineEdit*>(shown)
                                        || qobject_cast<QAbstractItemView*>(shown)
                                        || (qobject_cast<QLabel*>(shown) && !qobject_cast<QLabel*>(shown)->text().isEmpty());
            if (!drawsSomething || !shown->isVisible() || shown->window() != sheet || inList(shown))
                continue;
            const QRect at = inWindow(shown);
            QVERIFY2(inside.contains(at), qPrintable(u"%1: “%2” at %3, the padding is %4"_qs.arg(
                                                   name, shown->objectName(), describe(at)).arg(padding)));
            content |= at;
        }
        QVERIFY2(std::abs(content.right() - inside.right()) <= 1 && std::abs(content.bottom() - inside.bottom()) <= 1,
                 qPrintable(u"%1: its content spans %2 in %3"_qs.arg(name, describe(content), describe(sheet->rect()))));

        // Each button: the pane's face and frame, the default one framed in the accent and on the
        // right, after Cancel; faded while it takes no input.
        QList<QPushButton*> buttons;
        for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->window() != sheet)
                continue;
            buttons.append(button);
            const QImage face = button->grab().toImage();
            const QColor edge(face.pixel(face.width() / 2, 0));
            const QColor middle(face.pixel(face.width() / 2, face.height() - 3));
            const char* expectedEdge = !button->isEnabled() ? "borderDisabled" : button->isDefault() ? "accent" : "buttonBorder";
            const char* expectedFace = button->isEnabled() ? "buttonFace" : "buttonFaceDisabled";
            QVERIFY2(near(edge, f.colour(expectedEdge), 12) && near(middle, f.colour(expectedFace)),
                     qPrintable(u"%1, “%2”: frame %3, face %4"_qs.arg(name, button->text(), edge.name(), middle.name())));
        }
        QVERIFY2(!buttons.isEmpty(), qPrintable(name));
        const auto cancel = std::find_if(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->text() == u"Cancel"_qs; });
        const auto isDefault = std::find_if(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->isDefault(); });
        if (cancel != buttons.end() && isDefault != buttons.end())
            QVERIFY2(inWindow(*cancel).right() < inWindow(*isDefault).left(), qPrintable(name + u": Cancel after the default"_qs));
    }

    // An alert: as wide as the pane's alerts (less where the window is narrow), its title bold and
    // standing where its words do.
    static void alertForm(PaneFixture& f, QWidget* alert)
    {
        const int room = f.window()->width() - 2 * int(f.metric("pageMargin"));
        const int width = std::min(int(f.metric("alertWidth")), room);
        QVERIFY2(std::abs(alert->width() - width) <= 1, qPrintable(u"%1 is %2 wide"_qs.arg(alert->objectName()).arg(alert->width())));
        const QPoint apart = alert->geometry().center() - f.window()->geometry().center();
        QVERIFY2(apart.manhattanLength() <= 2, qPrintable(alert->objectName() + u": not centred over the window"_qs));
        QLabel* title = nullptr;
        for (QLabel* label : alert->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty() && (!title || inWindow(label).top() < inWindow(title).top()))
                title = label;
        }
        QVERIFY(title);
        QVERIFY2(title->font().bold() && title->font().pixelSize() == int(f.metric("dialogTitleFontSize")),
                 qPrintable(title->text() + u": not the title's face"_qs));
        QCOMPARE(inWindow(title).left(), int(f.metric("dialogPadding")));
    }

    // A list of rows: as tall as its rows (its frame apart; a few at most, then it scrolls), a
    // separator under every row but the last.
    static void listOfRows(PaneFixture& f, QListView* list)
    {
        QVERIFY(list);
        const int rowHeight = int(f.metric("rowHeight"));
        const int all = list->model()->rowCount();
        const int rows = std::min(all, int(f.metric("embeddedListMaximumHeight")) / rowHeight);
        QVERIFY(rows >= 2);
        QCOMPARE(list->height(), rows * rowHeight + 2 * list->frameWidth());
        const QImage drawn = list->window()->grab().toImage();
        const QPoint viewport = list->viewport()->mapTo(list->window(), QPoint());
        const int x = viewport.x() + int(f.metric("separatorInset")) + 2;
        for (int row = 0; row < rows; ++row) {
            const QColor under(drawn.pixel(x, viewport.y() + (row + 1) * rowHeight - 1));
            const bool separated = near(under, f.colour("separator"), 6);
            QVERIFY2(separated == (row + 1 < all), qPrintable(u"under row %1: %2"_qs.arg(row).arg(under.name())));
        }
    }

    // Tab reaches a control of that kind: the look's ring stands around its face (a radio
    // button's mark), the ring's offset out from it.
    template <typename Control>
    static void ringsWhatTheKeysReach(PaneFixture& f, QWidget* window)
    {
        QVERIFY(window);
        QTRY_VERIFY(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()));
        Control* reached = nullptr;
        for (int presses = 0; presses < 12 && !reached; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = qobject_cast<Control*>(QApplication::focusWidget());
        }
        QVERIFY2(reached, qPrintable(window->objectName() + u": Tab reaches none"_qs));
        QRect face = reached->rect();
        if (auto* radio = qobject_cast<QRadioButton*>(reached)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            face = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        }
        face.translate(reached->mapTo(window, QPoint()));
        const int offset = int(f.metric("focusRingOffset"));
        const QImage drawn = window->grab().toImage();
        const QColor ring(drawn.pixel(face.left() - offset, face.center().y()));
        const QColor gap(drawn.pixel(face.left() - 1, face.center().y()));
        QVERIFY2(near(ring, f.colour("focusRing"), 40) && !near(gap, f.colour("focusRing"), 40),
                 qPrintable(u"%1, “%2”: %3 around it, %4 between"_qs.arg(window->objectName(), reached->text(),
                                                                          ring.name(), gap.name())));
    }

    // The sheet under another is shaded as the look shades what lies under a sheet.
    static void shadedUnder(PaneFixture& f, QWidget* under, QPushButton* button)
    {
        QVERIFY(button);
        const QColor face = f.colour(button->isEnabled() ? "buttonFace" : "buttonFaceDisabled");
        const QColor shade = f.colour("sheetShade");
        const auto shaded = [&](int face, int shade_) { return int(std::lround(face + (shade_ - face) * shade.alphaF())); };
        const QColor expected(shaded(face.red(), shade.red()), shaded(face.green(), shade.green()), shaded(face.blue(), shade.blue()));
        const QImage drawn = under->grab().toImage();
        const QColor shown(drawn.pixel(button->mapTo(under, QPoint(button->width() / 2, button->height() - 3))));
        QVERIFY2(near(shown, expected, 2) && !near(shown, face, 2),
                 qPrintable(u"the button under the sheet: %1, shaded %2"_qs.arg(shown.name(), expected.name())));
    }
};

QTEST_MAIN(TestEngineSheetLook)
#include "tst_EngineSheetLook.moc"
