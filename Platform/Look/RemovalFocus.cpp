/*
 * removing() records the first selected row, how many are selected and the row count; later
 * changes of the list's count or the button's enabled state queue a check that compares against
 * that record and may move the focus. It must therefore run before the model drops the rows. A
 * record serves one move at most, and -1 in m_first keeps the checks idle.
 */
#include "RemovalFocus.h"

#include "WindowFocus.h"

#include <QAbstractItemModel>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// ListView's positionViewAtIndex mode that moves the view least to show the row whole.
constexpr int kContain = 4;

// The item itself where Tab stops on it, else the first of its items Tab stops on.
QQuickItem* tabStopIn(QQuickItem* item)
{
    // A hidden or disabled item rules out its whole subtree.
    if (!item || !item->isVisible() || !item->isEnabled())
        return nullptr;
    if (item->activeFocusOnTab())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* stop = tabStopIn(child))
            return stop;
    }
    return nullptr;
}

} // namespace

void RemovalFocus::setList(QQuickItem* list)
{
    if (list == m_list)
        return;
    disconnect(m_listCount);
    m_list = list;
    // A recorded row number means nothing in another list.
    m_first = -1;
    if (m_list)
        m_listCount = connect(m_list, SIGNAL(countChanged()), this, SLOT(checkLater()));
    emit changed();
}

void RemovalFocus::setRemoveButton(QQuickItem* button)
{
    if (button == m_remove)
        return;
    disconnect(m_removeEnabled);
    m_remove = button;
    if (m_remove)
        m_removeEnabled = connect(m_remove, &QQuickItem::enabledChanged, this, &RemovalFocus::checkLater);
    emit changed();
}

int RemovalFocus::count() const
{
    return m_list ? m_list->property("count").toInt() : 0;
}

void RemovalFocus::removing()
{
    m_first = -1;
    auto* model = m_list ? qobject_cast<QAbstractItemModel*>(m_list->property("model").value<QObject*>()) : nullptr;
    const int selected = model ? model->roleNames().key("selected", -1) : -1;
    if (selected < 0 || !m_remove)
        return;
    // Rows 2 and 4 selected out of 6 give m_first 2, m_selected 2 and m_rows 6, so check() waits
    // until 4 rows or fewer remain.
    m_selected = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->data(model->index(row, 0), selected).toBool())
            continue;
        if (m_first < 0)
            m_first = row;
        ++m_selected;
    }
    m_rows = model->rowCount();
    m_reason = WindowFocus::reasonOf(m_remove);
    // The watch has to be there before the button is disabled: it then still names the button as
    // the focused control, which check() asks for.
    WindowFocus::watch(m_remove->window());
}

void RemovalFocus::checkLater()
{
    if (m_first < 0 || m_checkQueued)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        check();
    });
}

void RemovalFocus::check()
{
    // Till every row it was pressed for has gone.
    if (m_first < 0 || !m_list || !m_remove || count() > m_rows - m_selected)
        return;
    const int first = std::exchange(m_first, -1);
    // "−" can act again, or the focus is elsewhere: it stays where it is.
    if (m_remove->isEnabled() || WindowFocus::focusedControl(m_remove->window()) != m_remove)
        return;
    focusRowNear(first);
}

void RemovalFocus::focusRowNear(int index)
{
    const auto stopAt = [this](int row) {
        // ListView makes items only near its visible part, so without this itemAtIndex could give
        // null for a row further off.
        QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, kContain));
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
        return tabStopIn(item);
    };
    const int rows = count();
    QQuickItem* target = nullptr;
    // Index 4 with 3 rows left starts at 2; an empty list starts at -1, which skips both loops.
    const int start = std::min(index, rows - 1);
    for (int row = start; !target && row >= 0 && row < rows; ++row)
        target = stopAt(row);
    for (int row = start - 1; !target && row >= 0; --row)
        target = stopAt(row);
    if (!target && m_add && m_add->isVisible() && m_add->isEnabled())
        target = m_add;
    if (target)
        WindowFocus::focus(target, m_reason);
}
