import QtQuick
import QtQuick.Controls
import Dovra.Look

// The pane's switch: a track in the accent colour when on, the same on every page, at the end of
// its title (if it has one), and a ring around the track while it has the keyboard's focus. Its
// objectName is given where it is used; a screen reader announces it by its title, and a switch
// without one (at the end of a row) by the accessible name given where it is used: its row's title.
Switch {
    id: control

    Accessible.name: text
    padding: 0
    spacing: 0
    implicitWidth: text !== "" ? contentItem.implicitWidth : indicator.implicitWidth
    implicitHeight: Math.max(indicator.implicitHeight, text !== "" ? contentItem.implicitHeight : 0)

    indicator: Rectangle {
        implicitWidth: Theme.switchWidth
        implicitHeight: Theme.switchHeight
        x: control.text !== "" ? control.width - control.rightPadding - width : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        // Every state stands out from the card: a disabled switch keeps an outline that does.
        color: control.enabled ? (control.checked ? Theme.accent : Theme.switchOff)
                               : (control.checked ? Theme.switchDisabledOnTrack : Theme.switchDisabledTrack)
        border.width: control.enabled ? 0 : 1
        border.color: control.checked ? Theme.switchDisabledOnOutline : Theme.switchDisabledOutline

        Rectangle {
            x: control.checked ? parent.width - width - Theme.switchKnobInset : Theme.switchKnobInset
            y: Theme.switchKnobInset
            width: parent.height - 2 * Theme.switchKnobInset
            height: width
            radius: width / 2
            color: control.enabled ? Theme.switchKnob : parent.border.color
        }
        FocusRing {
            shown: control.visualFocus
            radius: height / 2
        }
    }
    contentItem: Label {
        visible: control.text !== ""
        rightPadding: control.text !== "" ? control.indicator.width + Theme.controlLabelSpacing : 0
        text: control.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyFontSize
        color: control.enabled ? Theme.textPrimary : Theme.textDisabled
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
}
