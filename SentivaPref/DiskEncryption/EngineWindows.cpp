#include "EngineWindows.h"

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

void EngineWindows::pageWent()
{
    m_away = true;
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
