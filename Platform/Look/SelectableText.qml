import QtQuick
import Dovra.Look

// A text that the user must read out or take away, such as a recovery key: read-only plain text,
// selectable by the pointer and by the keys, and a Tab stop of its own with the ring around it
// while it has the keyboard's focus. Ctrl+C copies what is selected, or the whole text when
// nothing is, to the clipboard. A screen reader announces it by the accessible name given where
// it is used (what the text is), with the text as its value, read as it is drawn (word by word
// where it is drawn in groups). A `secret` text stays out of the host's item tree.
// A text input rather than a text edit: Return and Enter go on to the window (a sheet's default
// button), which a text edit keeps even when read-only.
TextInput {
    id: field

    property bool secret: false
    // The focus is drawn whichever way it came, as a field's is.
    readonly property bool visualFocus: activeFocus

    readOnly: true
    selectByMouse: true
    activeFocusOnTab: true
    font.pixelSize: Theme.bodyFontSize
    color: Theme.textPrimary
    selectionColor: Theme.accent
    selectedTextColor: Theme.cardColor

    Accessible.role: Accessible.EditableText
    Accessible.readOnly: true
    Accessible.selectableText: true

    Keys.onPressed: (event) => {
        if (event.matches(StandardKey.Copy) && field.selectedText === "") {
            field.selectAll()
            field.copy()
            field.deselect()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    FocusRing {
        shown: field.visualFocus
    }
}
