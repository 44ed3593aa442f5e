#include "WindowFocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>

#include <utility>

namespace {

constexpr const char* kReason = "focusReason";
// The watch among the window's children.
const QString kWatchName = QStringLiteral("WindowFocusWatch");

// The one watch of a window: the focused control and the reason its focus came, kept while the
// window is not the one the keyboard goes to.
class Watch final : public QObject {
public:
    explicit Watch(QQuickWindow* window) : QObject(window), m_window(window)
    {
        setObjectName(kWatchName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::FocusOut) {
            // Before the window lets go of its focused item.
            QQuickItem* focused = m_window->activeFocusItem();
            m_item = focused;
            m_reason = focused ? focused->property(kReason) : QVariant();
        } else if (event->type() == QEvent::FocusIn && m_item && !m_delivering) {
            // Once the window has given the focus back, and the control has taken it as the
            // window's coming back: the window has the event first.
            m_delivering = true;
            QCoreApplication::sendEvent(m_window, event);
            m_delivering = false;
            giveBack();
            return true;
        }
        return false;
    }

private:
    void giveBack()
    {
        QQuickItem* item = m_item;
        const QVariant reason = std::exchange(m_reason, QVariant());
        m_item = nullptr;
        if (item && reason.isValid() && m_window->activeFocusItem() == item && item->property(kReason) != reason)
            item->setProperty(kReason, reason);
    }

    QQuickWindow* m_window;
    QPointer<QQuickItem> m_item;
    QVariant m_reason;
    bool m_delivering = false;
};

} // namespace

void WindowFocus::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    m_window = window;
    watch(window);
    emit windowChanged();
}

void WindowFocus::watch(QQuickWindow* window)
{
    if (window && !window->findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly))
        new Watch(window);
}
