import QtQuick
import QtQuick.Controls
import Dovra.Look

// The pane's radio button: a round mark in the accent colour when chosen, as a switch that is on,
// with its title after it; faded when it takes no input. Its objectName is given where it is used;
// a screen reader announces it by its title.
RadioButton {
    id: control

    Accessible.name: text
    padding: 0
    spacing: Theme.controlLabelSpacing
    font.pixelSize: Theme.bodyFontSize

    indicator: Rectangle {
        implicitWidth: Theme.radioSize
        implicitHeight: Theme.radioSize
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: width / 2
        color: control.checked ? (control.enabled ? Theme.accent : Theme.accentDisabled)
                               : (control.enabled ? Theme.buttonFace : Theme.fieldDisabled)
        border.width: control.checked ? 0 : (control.visualFocus ? Theme.focusBorderWidth : 1)
        border.color: control.visualFocus ? Theme.focusRing : (control.enabled ? Theme.switchOff : Theme.borderDisabled)

        Rectangle {  // the dot of the chosen one
            visible: control.checked
            anchors.centerIn: parent
            width: Theme.radioDotSize
            height: width
            radius: width / 2
            color: Theme.switchKnob
        }
    }
    contentItem: Label {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? Theme.textPrimary : Theme.textDisabled
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
}
