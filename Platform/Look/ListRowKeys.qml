import QtQuick

// The keys on a selectable row of a list, which Tab reaches as it does the row's controls: Up
// and Down take the focus to the selectable row above or below and select it, Home and End to
// the first and the last, Page Up and Page Down a window's worth of rows up or down (Shift
// extends the selection; with Ctrl the focus moves and the selection stays). Space selects the
// focused row (Ctrl adds it to the selection or takes it out). Where the rows have names
// (`textOf`), typing a name's first letters goes to the next row so named and selects it; the
// same letter again goes on to the next one. A row hands its key presses to `handle`.
QtObject {
    id: keys

    required property ListView view
    // Whether the row at that index can be selected.
    property var selectable: (index) => true
    // Selects the row at that index, with the modifiers held (Shift, Ctrl).
    property var select: (index, modifiers) => {}
    // The name the row at that index is found by as it is typed; none: typing finds no row.
    property var textOf: null

    function handle(index, event) {
        const modifiers = event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)
        const typing = typesName(event)
        if (event.key === Qt.Key_Space && !typing) {
            typed = ""
            select(index, modifiers)
            return
        }
        const next = typing ? found(index, event.text) : destination(index, event.key)
        if (next === undefined) {
            event.accepted = false
            return
        }
        if (!typing)
            typed = ""
        if (next < 0)
            return
        view.positionViewAtIndex(next, ListView.Contain)
        const row = view.itemAtIndex(next)
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
        if (typing)
            select(next, 0)
        else if (!(modifiers & Qt.ControlModifier))
            select(next, modifiers)
    }

    // Whether the key types a letter of a name (a space within one): Tab, Return, Escape and the
    // keys with Ctrl keep their own work.
    function typesName(event) {
        const others = event.modifiers & ~(Qt.ShiftModifier | Qt.KeypadModifier)
        const printable = event.text !== "" && !/[\u0000-\u001f\u007f]/.test(event.text)
        return textOf !== null && others === Qt.NoModifier && printable && (event.text !== " " || typed !== "")
    }

    // Where the key takes the focus from the row at that index: a row's index, -1 for nowhere (at
    // an end), undefined for a key that is not one of the list's.
    function destination(index, key) {
        switch (key) {
        case Qt.Key_Up: return selectableFrom(index - 1, -1)
        case Qt.Key_Down: return selectableFrom(index + 1, 1)
        case Qt.Key_Home: return selectableFrom(0, 1)
        case Qt.Key_End: return selectableFrom(view.count - 1, -1)
        case Qt.Key_PageUp: return pageFrom(index, -1)
        case Qt.Key_PageDown: return pageFrom(index, 1)
        }
        return undefined
    }

    // The first selectable row from that index on, that way; -1 past the end.
    function selectableFrom(index, step) {
        let next = index
        while (next >= 0 && next < view.count && !selectable(next))
            next += step
        return next >= 0 && next < view.count ? next : -1
    }

    // A window's worth of rows that way, less one, so that the row left stays in sight: the
    // selectable row there, else the nearest one back towards the row; nowhere where the row is
    // the last one that way.
    function pageFrom(index, step) {
        const row = view.itemAtIndex(index)
        const shown = Math.min(view.height, view.Window.height > 0 ? view.Window.height : view.height)
        const rows = row && row.height > 0 ? Math.max(1, Math.floor(shown / row.height) - 1) : 1
        const target = Math.max(0, Math.min(view.count - 1, index + step * rows))
        const there = selectableFrom(target, step)
        if (there >= 0 && there !== index)
            return there
        const back = selectableFrom(target, -step)
        return back >= 0 && back !== index && (back - index) * step > 0 ? back : -1
    }

    // The next row whose name begins with what was typed, this letter added, round the list; on
    // the same letter again, the next one that begins with it.
    function found(index, text) {
        const again = typed.length === 1 && text.toLocaleLowerCase() === typed
        typed = again ? typed : typed + text.toLocaleLowerCase()
        typedPause.restart()
        const start = again || typed.length === 1 ? index + 1 : index
        for (let n = 0; n < view.count; ++n) {
            const at = (start + n) % view.count
            if (selectable(at) && String(textOf(at)).toLocaleLowerCase().startsWith(typed))
                return at
        }
        return -1
    }

    // What was typed of a name; a pause, or a key that moves otherwise, starts a new one.
    property string typed: ""
    readonly property Timer typedPause: Timer {
        interval: 1000
        onTriggered: keys.typed = ""
    }
}
