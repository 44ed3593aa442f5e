#include "SavePanelPlaces.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QListView>
#include <QSignalBlocker>
#include <QUrl>

namespace Simulated {

void SavePanelPlaces::attach(QFileDialog* dialog)
{
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sidebar)
        return;
    new SavePanelPlaces(sidebar);
    // The place shown drawn as the toolkit draws it once a folder opens: its places were set
    // after the first folder opened.
    const qsizetype shown = dialog->sidebarUrls().indexOf(QUrl::fromLocalFile(dialog->directory().absolutePath()));
    if (shown >= 0) {
        const QSignalBlocker blocker(sidebar->selectionModel());
        sidebar->selectionModel()->select(sidebar->model()->index(int(shown), 0, sidebar->rootIndex()),
                                          QItemSelectionModel::ClearAndSelect);
    }
}

SavePanelPlaces::SavePanelPlaces(QListView* sidebar) : QObject(sidebar), m_sidebar(sidebar)
{
    sidebar->installEventFilter(this);
    sidebar->viewport()->installEventFilter(this);
}

bool SavePanelPlaces::eventFilter(QObject* watched, QEvent* event)
{
    // Only these: the side bar may be in the middle of going at any other.
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonPress) || !m_sidebar)
        return false;
    if (watched == m_sidebar->viewport()) {
        // A press opens the place it is on, also the one the keys are on: the toolkit opens a
        // place when the current one changes, and it had none while no keys were used.
        if (event->type() == QEvent::MouseButtonPress) {
            const QSignalBlocker blocker(m_sidebar->selectionModel());
            m_sidebar->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        // Taken by the keys: they start on the place shown, drawn so.
        if (!m_sidebar->currentIndex().isValid() && keyRow() >= 0)
            moveTo(keyRow());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const int last = m_sidebar->model()->rowCount(m_sidebar->rootIndex()) - 1;
    const int row = keyRow();
    switch (key->key()) {
    case Qt::Key_Up:
        moveTo(std::max(row - 1, 0));
        return true;
    case Qt::Key_Down:
        moveTo(std::min(row + 1, last));
        return true;
    case Qt::Key_Home:
        moveTo(0);
        return true;
    case Qt::Key_End:
        moveTo(last);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open();
        return true;
    default:
        return false;
    }
}

int SavePanelPlaces::keyRow() const
{
    if (m_sidebar->currentIndex().isValid())
        return m_sidebar->currentIndex().row();
    const QModelIndexList shown = m_sidebar->selectionModel()->selectedIndexes();
    return shown.isEmpty() ? -1 : shown.first().row();
}

void SavePanelPlaces::moveTo(int row)
{
    const QModelIndex place = m_sidebar->model()->index(row, 0, m_sidebar->rootIndex());
    if (!place.isValid())
        return;
    const QModelIndex previous = m_sidebar->currentIndex();
    {
        // The toolkit would open it as it becomes the current one.
        const QSignalBlocker blocker(m_sidebar->selectionModel());
        m_sidebar->selectionModel()->setCurrentIndex(place, QItemSelectionModel::ClearAndSelect);
    }
    // What the list does when its current item moves: drawn, scrolled to, told.
    QMetaObject::invokeMethod(m_sidebar, "currentChanged", Qt::DirectConnection, Q_ARG(QModelIndex, place),
                              Q_ARG(QModelIndex, previous));
    m_sidebar->viewport()->update();
}

void SavePanelPlaces::open()
{
    const int row = keyRow();
    if (row < 0)
        return;
    // The side bar's own answer to a click on the place.
    QMetaObject::invokeMethod(m_sidebar, "clicked", Qt::DirectConnection,
                              Q_ARG(QModelIndex, m_sidebar->model()->index(row, 0, m_sidebar->rootIndex())));
    // Opening forgot where the keys were.
    if (m_sidebar)
        moveTo(row);
}

} // namespace Simulated
