#pragma once

#include <QObject>
#include <QPointer>

class QFileDialog;
class QListView;
class QModelIndex;

namespace Simulated {

// The places of the save panel's side bar by the keys, as a list is used: the arrows (and Home,
// End) move along the places from the one shown, never past the ends, without opening one; Space
// and Return open the place the keys are on, as a click does, and never save. The toolkit's side
// bar opens a place as soon as its current one changes and forgets the current one each time a
// folder opens, so that every arrow would open a place counted from the top again.
class SavePanelPlaces final : public QObject {
public:
    // Gives the dialog's side bar these keys; nothing when it has none (the desktop's own dialog).
    static void attach(QFileDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SavePanelPlaces(QListView* sidebar);
    // Where the keys are: the current place, else the one shown; -1 for none.
    int keyRow() const;
    // The keys on that place, drawn and told to a screen reader as the list tells a move.
    void moveTo(int row);
    void open();

    QPointer<QListView> m_sidebar;
};

} // namespace Simulated
