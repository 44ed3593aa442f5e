#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QWidget;
class ZVFSController;

// Every window the disk-encryption engine and its alerts put up over the page: its sheets, its
// alerts (window-modal and application-modal) and the password sheets it asks the platform for.
// They belong to the page that shows the engine's work. When that page goes, each of them goes
// with it, newest first, answered as its Cancel would answer it. Until a page comes on screen
// again, and for as long as the engine's request under way at the going lasts, a window asked
// for is not shown but answered as Cancel: none opens later over another pane, nor on a page
// shown since. GUI thread only.
class EngineWindows {
public:
    // Whether the window is still up.
    using IsUp = std::function<bool()>;
    // Takes the window away, answered as its Cancel would answer it.
    using Withdraw = std::function<void()>;

    static EngineWindows& shared();

    // False while the page is away or the request it left runs: the window is not to be shown,
    // and its owner answers it as Cancel instead.
    bool accepting() const;
    // A window just shown; it counts as up while `isUp` says so.
    void add(IsUp isUp, Withdraw withdraw);
    // A widget window just shown: up while it is visible.
    void add(QWidget* window, Withdraw withdraw);
    // A password sheet of the platform's just shown, as add() does.
    void addPrompt(IsUp isUp, Withdraw withdraw);

    // The host asked for another place or left: the platform's password sheets up go now,
    // answered as their Cancel, before the page goes with the rest (a password checked meanwhile
    // changes nothing). The page stays as it is.
    void withdrawPrompts();

    // The page went: every window up is withdrawn, newest first, and none is accepted until
    // pageCame().
    void pageWent();
    // A page showing the engine's work came on screen.
    void pageCame() { m_away = false; }

private:
    EngineWindows() = default;
    void prune();

    struct Window {
        IsUp isUp;
        Withdraw withdraw;
        bool prompt = false;
    };
    QList<Window> m_windows;  // oldest first
    bool m_away = false;
    // The engine's request under way when the page last went: the engine and its credentials.
    QPointer<ZVFSController> m_leftEngine;
    quint64 m_leftRequest = 0;
};
