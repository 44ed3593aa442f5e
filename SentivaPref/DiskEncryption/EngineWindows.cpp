/*
 * Holds each shown window as a pair of callbacks, one telling whether it is up and one withdrawing
 * it, so the list owns no window. Adding first drops entries no longer up; when the page goes, the
 * list is emptied and walked from its end. The engine's credentials serial then tells the request
 * left running from later ones, and accepting() stays false while that one lasts.
 */
#include "EngineWindows.h"

#include "ZVFSController.h"

#include <QPointer>
#include <QWidget>

EngineWindows& EngineWindows::shared()
{
    static EngineWindows instance;
    return instance;
}

void EngineWindows::add(IsUp isUp, Withdraw withdraw)
{
    prune();
    m_windows.append(Window{std::move(isUp), std::move(withdraw)});
}

void EngineWindows::add(QWidget* window, Withdraw withdraw)
{
    add([window = QPointer<QWidget>(window)] { return window && window->isVisible(); }, std::move(withdraw));
}

void EngineWindows::addPrompt(IsUp isUp, Withdraw withdraw)
{
    add(std::move(isUp), std::move(withdraw));
    m_windows.last().prompt = true;
}

void EngineWindows::withdrawPrompts()
{
    // Loops over a copy, since a withdrawal may reach add() or prune() and change m_windows.
    const QList<Window> windows = m_windows;
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (it->prompt && it->isUp())
            it->withdraw();
    prune();
}

bool EngineWindows::accepting() const
{
    const bool leftRequestRuns = m_leftEngine && m_leftEngine->unlockCredentials()
        && m_leftEngine->unlockCredentialsSerial() == m_leftRequest;
    return !m_away && !leftRequestRuns;
}

void EngineWindows::pageWent()
{
    m_away = true;
    ZVFSController* engine = ZVFSController::sharedIfAwake();
    // Without credentials lent there is no request to outlast, and pageCame() alone reopens the
    // way.
    m_leftEngine = engine && engine->unlockCredentials() ? engine : nullptr;
    m_leftRequest = m_leftEngine ? engine->unlockCredentialsSerial() : 0;
    // A withdrawal may take other windows along (a sheet the windows over it) or ask for new
    // ones (refused now): each is looked at again just before its turn.
    const QList<Window> windows = std::exchange(m_windows, {});
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (it->isUp())
            it->withdraw();
    prune();
}

void EngineWindows::prune()
{
    m_windows.removeIf([](const Window& window) { return !window.isUp(); });
}
