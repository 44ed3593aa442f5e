import QtQuick
import QtQuick.Controls
import Dovra.Look

// The pane's picker: a face and frame like the pane's buttons, flat and faded when it takes no
// input, its text in the body font. Its objectName and accessible name (the title of its row, not
// the choice it shows) are given where it is used; the choice it shows is its description.
// A key that would change the choice of the closed picker (an arrow, Home, End, Page Up or Down,
// a letter that finds a choice) opens its list instead: the choice is made in the list and
// applied once, by Return, Enter or Space, or left as it was by Escape. A choice may cost a
// password or a warning, so a key never chooses on the way to another choice.
ComboBox {
    id: control

    Keys.onPressed: (event) => {
        const keys = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp, Qt.Key_PageDown]
        const plain = (event.modifiers & ~(Qt.KeypadModifier | Qt.ShiftModifier)) === 0
        if (control.popup.visible || !plain) {
            event.accepted = false
        } else if (keys.includes(event.key)) {
            control.popup.open()
            event.accepted = true
        } else {
            // A letter is looked for in the open list, where it only marks the choice.
            if (event.text.trim() !== "")
                control.popup.open()
            event.accepted = false
        }
    }

    Accessible.description: displayText
    font.pixelSize: Theme.bodyFontSize
    leftPadding: Theme.controlLabelSpacing

    background: Rectangle {
        implicitWidth: Theme.pickerMinimumWidth
        implicitHeight: Theme.buttonHeight
        radius: Theme.buttonRadius
        color: !control.enabled ? Theme.buttonFaceDisabled
                                : (control.down ? Theme.buttonFacePressed : Theme.buttonFace)
        border.color: control.enabled ? (control.visualFocus ? Theme.accent : Theme.buttonBorder)
                                      : Theme.borderDisabled
        border.width: control.visualFocus ? Theme.focusBorderWidth : 1
    }
}
