/*
 * Drives the settings pane over a simulated machine for tests. The constructor sets up the
 * machine, then the model, then the view. The other methods reveal keys, click, or press keys, and
 * mostly poll with QTest::qWaitFor until the QML items or widget windows show the result. Items
 * are looked up by objectName on each poll, because pages come and go. Prompts are Widgets
 * dialogs, so they are searched among the application's top-level widgets rather than in the QML
 * scene.
 */
#include "DemoPane.h"

#include "Authentication/PasswordManager.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Privacy/Framework/OpenPanelPresenter.h"
#include "Support/AlertManager.h"
#include "Support/PendingLoads.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace {

// A reveal may open a page that loads the machine's records first; a busy machine takes its time.
constexpr int kRevealLimit = 30000;

} // namespace

DemoPane::DemoPane(const DemoPaneOptions& options)
{
    if (options.prepare)
        options.prepare(machine.platform());
    for (const DemoPaneOptions::Flag& flag : options.flags)
        machine.platform().featureFlags().setEnabled(flag.domain, flag.feature, flag.enabled);
    if (options.region == Region::KH) {
        for (const QStringList& args : {QStringList{u"flag"_qs, u"set"_qs, u"Locavo"_qs, u"Orlavi"_qs, u"on"_qs},
                                        QStringList{u"device"_qs, u"set"_qs, u"RegionCode"_qs, u"KH"_qs},
                                        QStringList{u"location"_qs, u"recorder"_qs, u"set"_qs, u"180"_qs}}) {
            // A step that fails ends the whole test process, so no case runs with the region only
            // partly set.
            if (machine.dovractl(args) != 0)
                qFatal("dovractl %s failed", qPrintable(args.join(u' ')));
        }
    }
    model = std::make_unique<Sentiva::Model>();
    if (options.host)
        model->setSettingsHost(&host);
    // Built from the model, and its manager is handed to the list below, so it has to exist before
    // the list loads.
    security = std::make_unique<TestSecurityItems>(model.get());
    view.loadMainList(model.get(), &security->manager, options.size);
    // Without a root item there is no context to read Theme from, and theme stays null.
    if (view.root()) {
        QQmlExpression read(qmlContext(view.root()), view.root(), u"Theme"_qs);
        theme = read.evaluate().value<QObject*>();
    }
}

// Members are destroyed after this body, in reverse order of declaration: the view, security and
// model go first, then drain waits for pool work while the machine still exists.
DemoPane::~DemoPane()
{
    if (view.root())
        view.root()->setVisible(false);
    // The presenters are the process's own: the next case starts without this one's panel or alerts.
    OpenPanelPresenter::shared().cancel();
    AlertManager::shared().resetForTesting();
    // The administrator a case verified is not the next case's, as after the host left the pane.
    PasswordManager::shared().reset();
}

// Answers at once without waiting, so a test polls it.
bool DemoPane::loaded() const
{
    return model->privacyProvider()->didLoadKonsaServices() && view.find(u"AdvancedButton"_qs)
           && PendingLoads::shared().settled();
}

void DemoPane::resize(QSize size)
{
    // The root item is sized directly as well, so its layout does not depend on the window's
    // resize reaching it.
    view.window()->resize(size);
    view.root()->setSize(QSizeF(size));
}

bool DemoPane::revealUntil(const QString& key, const std::function<bool()>& arrived)
{
    model->revealElement(key);
    return QTest::qWaitFor([&] {
        // Simulated time moves by polls, not by the wall clock: each check adds 100 ms, and the
        // first check is made at once, so even an immediate arrival moves the clock once.
        machine.advance(std::chrono::milliseconds(100));
        return arrived() && PendingLoads::shared().settled();
    }, kRevealLimit);
}

bool DemoPane::revealShowing(const QString& key, const QString& item)
{
    return revealUntil(key, [&] { return shown(item); });
}

bool DemoPane::revealPage(const QString& key, bool opensPage)
{
    // Taken before the reveal, because depth alone cannot tell. With page A already open,
    // revealing page B keeps the depth at 2 and only the current item changes. If page A is
    // deleted meanwhile, the QPointer turns null and the new page still differs from it.
    const QPointer<QQuickItem> before = currentPage();
    return revealUntil(key, [&] { return opensPage ? depth() == 2 && currentPage() != before : depth() == 1; });
}

bool DemoPane::revealElsewhere()
{
    model->revealElement(u"Privacy_Camera"_qs);
    // Waits for the title rather than the depth, and leaves the machine's clock alone, unlike
    // revealUntil.
    return QTest::qWaitFor([&] { return title() == u"Camera"_qs && PendingLoads::shared().settled(); },
                           TestWaits::kLimit);
}

QQuickItem* DemoPane::onScreen(const QString& name) const
{
    const QList<QQuickItem*> items = view.findAll(name);
    const auto shown = std::find_if(items.begin(), items.end(), [](const QQuickItem* item) { return item->isVisible(); });
    // The fallback may be a hidden item, or null when the name is absent, so callers test both.
    return shown != items.end() ? *shown : view.find(name);
}

bool DemoPane::shown(const QString& name) const
{
    QQuickItem* item = onScreen(name);
    return item && item->isVisible();
}

void DemoPane::click(const QString& name) const
{
    QQuickItem* item = onScreen(name);
    // On failure QVERIFY2 records it and returns from this method only; the calling test goes on
    // unless it checks for itself.
    QVERIFY2(item, qPrintable(name));
    QmlTestView::click(item);
}

bool DemoPane::open(const QString& button, const QString& opens) const
{
    // Both waits here use Qt Test's default limit of five seconds, and a button that never becomes
    // enabled is not clicked.
    if (!QTest::qWaitFor([&] { return view.find(button) && view.find(button)->isEnabled(); }))
        return false;
    click(button);
    return QTest::qWaitFor([&] { return shown(opens); });
}

int DemoPane::overlaid() const
{
    int shown = 0;
    for (QQuickItem* item : view.window()->contentItem()->childItems()) {
        // The overlay is matched by class name, as Qt keeps that class private. Each visible child
        // counts by itself: one modal popup with its dimmer gives 2.
        if (!item->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* child : item->childItems())
            shown += child->isVisible() ? 1 : 0;
    }
    return shown;
}

bool DemoPane::tabTo(const QString& name, int most) const
{
    return tabUntil([&](const QQuickItem* item) { return item->objectName() == name; }, most);
}

bool DemoPane::tabInto(const QQuickItem* holder, int most) const
{
    // An item is not its own ancestor, so focus on the holder itself does not count.
    return tabUntil([&](const QQuickItem* item) { return holder->isAncestorOf(item); }, most);
}

bool DemoPane::tabUntil(const std::function<bool(const QQuickItem*)>& reached, int most) const
{
    for (int presses = 0; presses < most; ++presses) {
        // The key is pressed before the check, so an item that already has the focus is matched
        // only when Tab comes round to it again.
        QTest::keyClick(window(), Qt::Key_Tab);
        if (focused() && reached(focused()))
            return true;
    }
    return false;
}

bool DemoPane::openByKeys(const QString& row) const
{
    // Key focus inside the scene counts as active focus only while the window is active, and tabTo
    // reads the active focus item.
    window()->requestActivate();
    if (!tabTo(row))
        return false;
    QTest::keyClick(window(), Qt::Key_Space);
    // Depth 2 is the main list with one page above it.
    return QTest::qWaitFor([this] { return depth() == 2; }, TestWaits::kLimit);
}

QList<QQuickItem*> DemoPane::shownRows() const
{
    QList<QQuickItem*> rows;
    collectRows(view.find(u"MainSettingsContent"_qs), rows);
    return rows;
}

void DemoPane::collectRows(QQuickItem* item, QList<QQuickItem*>& rows)
{
    // isVisible is false below a hidden parent too, so the whole branch can be skipped.
    if (!item->isVisible())
        return;
    if (item->objectName().endsWith(u"_Navigator"_qs) || item->objectName() == u"AdvancedButton"_qs)
        rows.append(item);
    for (QQuickItem* child : item->childItems())
        collectRows(child, rows);
}

bool DemoPane::scrollTo(QQuickItem* row) const
{
    QQuickItem* form = view.find(u"MainSettingsForm"_qs);
    QQuickItem* content = view.find(u"MainSettingsContent"_qs);
    // The row's place within the content, plus the content's own offset in the form, gives a
    // position comparable with contentY.
    const qreal y = row->mapToItem(content, QPointF()).y() + content->y();
    // Content shorter than the form would give a negative limit; zero keeps the bounds in order
    // and the form at its top.
    const qreal most = qMax(0.0, form->property("contentHeight").toReal() - form->height());
    // Aims to put the row a third of the way down. With a form 600 high, content 1200 and y at
    // 900, the wish is 700 but the limit is 600, so contentY becomes 600.
    form->setProperty("contentY", qBound(0.0, y - form->height() / 3, most));
    QQuickItem* bar = nullptr;
    for (QQuickItem* child : form->childItems())
        bar = child->inherits("QQuickScrollBar") ? child : bar;
    if (!bar)
        return true;
    // Its fade: inactive, and the opacity holding still over a frame or two.
    qreal last = -1;
    // No opacity equals the starting -1, so at least two readings are taken before the bar can
    // count as still.
    return QTest::qWaitFor([&] {
        const qreal now = bar->opacity();
        const bool still = !bar->property("active").toBool() && now == last;
        last = now;
        // The pause spaces the readings out; two taken within one frame would look equal in the
        // middle of a fade.
        if (!still)
            QTest::qWait(40);
        return still;
    });
}

int DemoPane::windowsUp()
{
    // The pane's own window is a QQuickWindow, not a widget, so it is not in this count.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return int(std::count_if(widgets.begin(), widgets.end(), [](const QWidget* w) { return w->isVisible(); }));
}

QDialog* DemoPane::shownDialog(const QString& objectName)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == objectName)
            return qobject_cast<QDialog*>(window);
    }
    // Null also results when the first visible window of that name is not a QDialog.
    return nullptr;
}

QStringList DemoPane::windowTexts()
{
    QStringList texts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // findChildren also descends into dialogs parented to this window. The window() test
        // leaves those out, so their texts are listed once, under their own window.
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->window() == window)
                texts.append(label->text());
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->window() == window)
                texts.append(button->text());
    }
    return texts;
}

bool DemoPane::clickInWindow(const QString& text)
{
    QAbstractButton* found = nullptr;
    const bool there = QTest::qWaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->isEnabled() && button->window() == window && button->text() == text)
                    found = button;
        return found != nullptr;
    });
    // The click comes after the wait has ended, so it is sent once however many polls were needed.
    if (there)
        QTest::mouseClick(found, Qt::LeftButton);
    return there;
}

bool DemoPane::promptShown()
{
    const auto* dialog = machine.platform().prompts().dialog(view.window());
    return dialog && dialog->isVisible();
}

bool DemoPane::answerPrompt(const QString& userName, const QByteArray& password)
{
    QDialog* prompt = nullptr;
    if (!QTest::qWaitFor([&] { return (prompt = shownDialog(u"passwordPrompt"_qs)) != nullptr; }))
        return false;
    auto* name = prompt->findChild<QLineEdit*>(u"userNameField"_qs);
    auto* field = prompt->findChild<QLineEdit*>(u"passwordField"_qs);
    auto* ok = prompt->findChild<QAbstractButton*>(u"okButton"_qs);
    if (!name || !field || !ok)
        return false;
    // A name field that is hidden or read-only keeps its name, and only the password is typed.
    if (name->isVisible() && !name->isReadOnly()) {
        name->clear();
        QTest::keyClicks(name, userName);
    }
    QTest::keyClicks(field, QString::fromUtf8(password));
    // Success means that OK was pressed; whether the password was accepted is for the caller to
    // check.
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

namespace {

// The prompt that has the keyboard, on one of its fields: a dialog of the platform's, over the
// pane's window or the system's own.
QWidget* promptWithField()
{
    auto* prompt = qobject_cast<QDialog*>(QApplication::activeWindow());
    QWidget* focused = QApplication::focusWidget();
    // The focus must be on a line edit inside the active dialog, so keys sent next cannot land in
    // another window.
    return prompt && prompt->isVisible() && qobject_cast<QLineEdit*>(focused) && prompt->isAncestorOf(focused) ? prompt
                                                                                                               : nullptr;
}

} // namespace

bool DemoPane::answerPromptByKeys(const QString& user, const QByteArray& password)
{
    // Closing may delete the dialog. The QPointer then turns null, which the last wait takes as
    // gone.
    QPointer<QWidget> prompt;
    if (!QTest::qWaitFor([&] { return (prompt = promptWithField()); }))
        return false;
    // A name it asks for and does not have is typed first, then Tab to the password.
    if (auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget()); name->echoMode() == QLineEdit::Normal) {
        // A name already filled in is kept; typing would add to it.
        if (name->text().isEmpty())
            QTest::keyClicks(name, user);
        QTest::keyClick(name, Qt::Key_Tab);
    }
    // The focus widget is read afresh, since Tab has moved it from the name to the password.
    QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(password));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Checking a password is slow by design, and slower on a busy machine.
    return QTest::qWaitFor([&] { return !prompt || !prompt->isVisible(); }, 60000);
}

bool DemoPane::cancelPromptByKeys()
{
    QPointer<QWidget> prompt;
    if (!QTest::qWaitFor([&] { return (prompt = promptWithField()); }))
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return QTest::qWaitFor([&] { return !prompt || !prompt->isVisible(); });
}

bool DemoPane::keyboardBack() const
{
    view.window()->requestActivate();
    // Activation is only a request to the window system, so its effect has to be waited for.
    return QTest::qWaitFor([this] { return view.window()->isActive(); });
}

std::unique_ptr<QQuickItem> DemoPane::cardHolding(int width, int height, const QByteArray& inside)
{
    QQmlComponent component(view.engine());
    // The fragment is pasted into the Rectangle's body as it is, so it must be valid QML there.
    // The URL serves as the base for relative names and appears in error messages.
    component.setData("import QtQuick\nimport Sentiva\nRectangle { z: 100; x: 40; y: 40; width: "
                          + QByteArray::number(width) + "; height: " + QByteArray::number(height)
                          + "; color: Theme.cardColor; " + inside + " }",
                      QUrl(u"qrc:/qt/qml/Sentiva/Gallery.qml"_qs));
    std::unique_ptr<QQuickItem> card(qobject_cast<QQuickItem*>(component.create(qmlContext(view.root()))));
    if (!card) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // This sets the visual parent only; the returned pointer still owns the card, which disappears
    // when the caller lets go of it.
    card->setParentItem(view.root());
    return card;
}

qreal DemoPane::sideMargin() const
{
    QVariant margin;
    // Functions written in QML take and return QVariant, hence the wrapped width. The margin is
    // asked for the window's present width, so it can change after resize.
    QMetaObject::invokeMethod(theme, "sideMargin", Q_RETURN_ARG(QVariant, margin),
                              Q_ARG(QVariant, view.window()->width()));
    return margin.toReal();
}
