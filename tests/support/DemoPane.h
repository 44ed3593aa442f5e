#pragma once

#include "DrainPool.h"
#include "QmlTestView.h"
#include "RecordingHost.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Platform/Simulated/SimulatedPlatform.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "SentivaModel.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Where the machine stands. In KH the location access report is offered: its flag on, the region
// code KH and the location recorder running, set by dovractl.
enum class Region { elsewhere, KH };

// How the demo machine and the pane's window are set before the pane is made (the list reads the
// flags and the region once).
struct DemoPaneOptions {
    struct Flag {
        QString domain{};
        QString feature{};
        bool enabled = true;
    };

    QSize size = QSize(720, 820);
    QList<Flag> flags{};
    Region region = Region::elsewhere;
    // The pane's settings host: one that records the switches to other extensions it is asked for
    // (`host.switches`); without, the pane has none and such a row does nothing.
    bool host = false;
    // Runs on the machine first of all, before the flags and the region.
    std::function<void(Simulated::SimulatedPlatform&)> prepare{};
};

// The pane on the demo machine, its main list on screen, used as a person uses it: reveals as the
// host sends them, rows clicked, keys pressed; and what the tests read of the drawn window.
struct DemoPane {
    explicit DemoPane(const DemoPaneOptions& options);
    ~DemoPane();
    DemoPane(const DemoPane&) = delete;
    DemoPane& operator=(const DemoPane&) = delete;

    // The pane has loaded: its services made, the list down to its footer, the sections below the
    // fold made after the first frame.
    bool loaded() const;
    QQuickItem* stack() const { return view.find(u"NavigationStack"_qs); }
    QQuickItem* currentPage() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    int depth() const { return stack()->property("depth").toInt(); }
    QString title() const { return view.find(u"NavigationTitle"_qs)->property("text").toString(); }
    QQuickWindow* window() const { return view.window(); }
    QQuickItem* focused() const { return view.window()->activeFocusItem(); }
    // Gives the window (and the list) another size.
    void resize(QSize size);

    template <typename Service>
    Service* service(const QString& key) const
    {
        return qobject_cast<Service*>(model->privacyProvider()->serviceForElementKey(key));
    }

    // Reveals the key and waits until `arrived` holds and the pane has loaded what it shows; the
    // platform's clock goes on meanwhile, for timed passes (the half-second one of an open System
    // Services sheet).
    bool revealUntil(const QString& key, const std::function<bool()>& arrived);
    // ... until the item of that name shows.
    bool revealShowing(const QString& key, const QString& item);
    // ... until its page stands (a new one, when the key opens a page; else the main list).
    bool revealPage(const QString& key, bool opensPage);
    // Another pane: the camera's.
    bool revealElsewhere();

    // The item of that name on screen (a page may hold a hidden one of each layout), else the first.
    QQuickItem* onScreen(const QString& name) const;
    bool shown(const QString& name) const;
    void click(const QString& name) const;
    // Clicks the button once it is there and enabled; true once the item it opens shows.
    bool open(const QString& button, const QString& opens) const;
    // What the window shows over the pages: the items of the open popups (and their dimmers).
    int overlaid() const;

    // Presses Tab until the focus is on the item of that objectName; false after `most` presses.
    bool tabTo(const QString& name, int most = 80) const;
    // Presses Tab until the focus is on an item inside `holder`.
    bool tabInto(const QQuickItem* holder, int most = 80) const;
    bool tabUntil(const std::function<bool(const QQuickItem*)>& reached, int most) const;
    // Opens the page of a row by the keys, as a person does: Tab to the row, then Space; whether
    // the page came.
    bool openByKeys(const QString& row) const;

    // The rows the form shows, top to bottom, the footer's button last.
    QList<QQuickItem*> shownRows() const;
    static void collectRows(QQuickItem* item, QList<QQuickItem*>& rows);
    // Scrolls the form until the row is on screen, and waits as a person does until the scroll
    // bar that came with the move has faded out again.
    bool scrollTo(QQuickItem* row) const;

    // The windows of the pane's own up over it: the platform's prompts and the Widgets dialogs.
    static int windowsUp();
    // The dialog of that objectName up over the pane, if one is on screen.
    static QDialog* shownDialog(const QString& objectName);
    // What those windows show: the texts of their labels and buttons on screen.
    static QStringList windowTexts();
    static bool windowShows(const QString& text) { return windowTexts().contains(text); }
    // Clicks the button titled `text` in a window up over the pane, once it is there and enabled.
    static bool clickInWindow(const QString& text);
    // The platform's administrator prompt over the pane's window, on screen.
    bool promptShown();
    // Types the name, where the platform's prompt up over the pane asks for one, and the password
    // into it, and presses its OK; false when no prompt is up.
    static bool answerPrompt(const QString& userName, const QByteArray& password);
    // Answers the platform's prompt that has the keyboard (over the pane's window, or the
    // system's own) as a person does, in its window: the name (where it asks for one it has not)
    // and the password typed into its fields, then Return; true once it has gone, its answer
    // checked. The desktop gives the keyboard back to the pane's window only afterwards
    // (`keyboardBack`).
    bool answerPromptByKeys(const QString& user, const QByteArray& password);
    // ... or Escape in it.
    bool cancelPromptByKeys();
    // The pane's window has the keyboard again, as the desktop gives it back once the windows
    // over it have gone.
    bool keyboardBack() const;

    // A card of the pane's face, WIDTH×HEIGHT at (40, 40) over the list, holding the QML `inside`;
    // null, with the reason logged, when it cannot be made.
    std::unique_ptr<QQuickItem> cardHolding(int width, int height, const QByteArray& inside);
    // The pane's metrics and colours, as its views read them.
    qreal metric(const char* name) const { return theme->property(name).toReal(); }
    QColor colour(const char* name) const { return theme->property(name).value<QColor>(); }
    qreal sideMargin() const;

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    RecordingHost host;
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
    QObject* theme = nullptr;
};
