import QtQuick
import QtQuick.Controls
import Dovra.Look

// The pane's picker: a face and frame like the pane's buttons, flat and faded when it takes no
// input, its text in the body font. Its objectName and accessible name (the title of its row, not
// the choice it shows) are given where it is used.
ComboBox {
    id: control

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
