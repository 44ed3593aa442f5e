import QtQuick
import QtQuick.Controls
import Dovra.Look

// The pane's text field: the rounded frame of the pane's picker and buttons on the card's face,
// in the accent while it has the keyboard, flat and faded when it takes no input; its text in the
// body font. Its objectName and accessible name (the words of its label) are given where it is used.
TextField {
    id: control

    font.pixelSize: Theme.bodyFontSize
    color: enabled ? Theme.textPrimary : Theme.textDisabled
    leftPadding: Theme.controlLabelSpacing
    rightPadding: Theme.controlLabelSpacing
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        implicitHeight: Theme.buttonHeight
        radius: Theme.buttonRadius
        color: control.enabled ? Theme.cardColor : Theme.fieldDisabled
        border.color: control.enabled ? (control.activeFocus ? Theme.accent : Theme.buttonBorder) : Theme.borderDisabled
        border.width: control.activeFocus ? Theme.focusBorderWidth : 1
    }
}
