import QtQuick

// The keys on a selectable row of a list, which Tab reaches as it does the row's controls: Up
// and Down take the focus to the selectable row above or below and select it (Shift extends the
// selection; with Ctrl the focus moves and the selection stays), Space selects the focused row
// (Ctrl adds it to the selection or takes it out). A row hands its key presses to `handle`.
QtObject {
    required property ListView view
    // Whether the row at that index can be selected.
    property var selectable: (index) => true
    // Selects the row at that index, with the modifiers held (Shift, Ctrl).
    property var select: (index, modifiers) => {}

    function handle(index, event) {
        const modifiers = event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)
        const step = event.key === Qt.Key_Up ? -1 : event.key === Qt.Key_Down ? 1 : 0
        if (step !== 0) {
            let next = index + step
            while (next >= 0 && next < view.count && !selectable(next))
                next += step
            if (next < 0 || next >= view.count)
                return
            view.positionViewAtIndex(next, ListView.Contain)
            const row = view.itemAtIndex(next)
            if (row)
                row.forceActiveFocus(Qt.TabFocusReason)
            if (!(modifiers & Qt.ControlModifier))
                select(next, modifiers)
        } else if (event.key === Qt.Key_Space) {
            select(index, modifiers)
        } else {
            event.accepted = false
        }
    }
}
