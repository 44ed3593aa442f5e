#include "WindowFocus.h"

#include <QEvent>
#include <QQuickItem>

namespace {

constexpr const char* kReason = "focusReason";
// The watch among the window's children.
const QString kWatchName = QStringLiteral("WindowFocusWatch");

// The one watch of a window: the control its keyboard focus belongs to, and, while that focus is
// away (the window is not the one the keyboard goes to, or the control was disabled while it had
// the focus), the reason its focus came.
class Watch final : public QObject {
public:
    explicit Watch(QQuickWindow* window) : QObject(window), m_window(window)
    {
        setObjectName(kWatchName);
        window->installEventFilter(this);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &Watch::settle);
        settle();
    }

    static Watch* of(const QQuickWindow* window)
    {
        // Only a watch has that name.
        return window ? static_cast<Watch*>(window->findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly)) : nullptr;
    }

    QQuickItem* control() const { return m_control ? m_control.data() : m_window->activeFocusItem(); }

    // The reason kept for the control while its focus is away; none otherwise.
    QVariant keptReason(const QQuickItem* control) const
    {
        return m_away && control == m_control ? m_reason : QVariant();
    }

    // The control was given the focus while the window's content does not have the keyboard (the
    // window is not active, or has not heard yet that it is): it comes to it with that reason.
    void given(QQuickItem* control, Qt::FocusReason reason)
    {
        if (control->hasActiveFocus())
            return;
        m_control = control;
        m_away = true;
        m_reason = reason;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        if (watched == m_window && !m_away) {
            // Before the window lets go of its focused item, which then forgets the reason.
            m_control = m_window->activeFocusItem();
            m_away = m_control != nullptr;
            m_reason = m_control ? m_control->property(kReason) : QVariant();
        } else if (watched == m_focused && !m_focused->isEnabled()) {
            // A control disabled while it has the focus: the focus falls to what holds it, and
            // comes back once it is enabled again. It still has the reason its focus came.
            m_control = m_focused;
            m_away = true;
            m_reason = m_focused->property(kReason);
        }
        return false;
    }

private:
    // Follows the focus as it moves: what has it now is the control, unless the focus fell from
    // the control to what holds it, or went with the window, or is the control's coming back.
    void settle()
    {
        QQuickItem* now = m_window->activeFocusItem();
        if (m_focused != now) {
            if (m_focused)
                m_focused->removeEventFilter(this);
            m_focused = now;
            if (now)
                now->installEventFilter(this);
        }
        if (!now)
            return;
        if (m_away && now == m_control) {
            giveBack();
            return;
        }
        if (m_away && m_control && now->isAncestorOf(m_control))
            return;
        m_control = now;
        m_away = false;
        m_reason = QVariant();
    }

    // The control has the focus again: drawn with the reason it first came for.
    void giveBack()
    {
        if (m_reason.isValid() && m_control->property(kReason) != m_reason)
            m_control->setProperty(kReason, m_reason);
        m_away = false;
        m_reason = QVariant();
    }

    QQuickWindow* m_window;
    // The item with the window's active focus, whose losing it is watched.
    QPointer<QQuickItem> m_focused;
    QPointer<QQuickItem> m_control;
    bool m_away = false;
    QVariant m_reason;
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
    if (window && !Watch::of(window))
        new Watch(window);
}

QQuickItem* WindowFocus::focusedControl(QQuickWindow* window)
{
    if (!window)
        return nullptr;
    const Watch* watch = Watch::of(window);
    return watch ? watch->control() : window->activeFocusItem();
}

Qt::FocusReason WindowFocus::reasonOf(QQuickItem* control)
{
    if (!control)
        return Qt::OtherFocusReason;
    QVariant reason;
    if (const Watch* watch = Watch::of(control->window()))
        reason = watch->keptReason(control);
    if (!reason.isValid())
        reason = control->property(kReason);
    if (reason.isValid())
        return Qt::FocusReason(reason.toInt());
    // An item that keeps no reason and that Tab stops on (a list's row) has the focus by the
    // keyboard alone: clicks select rows and give them none.
    return control->activeFocusOnTab() ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

bool WindowFocus::byKeys(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void WindowFocus::focus(QQuickItem* control, Qt::FocusReason reason)
{
    if (!control)
        return;
    control->forceActiveFocus(reason);
    if (control->property(kReason).isValid() && control->property(kReason).toInt() != reason)
        control->setProperty(kReason, reason);
    watch(control->window());
    if (Watch* watch = Watch::of(control->window()))
        watch->given(control, reason);
}
