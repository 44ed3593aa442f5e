import QtQuick
import QtQuick.Controls
import Sentiva

// The pane's switch: a track in the accent colour when on, the same on every page, with its
// title (if it has one) after it. Its objectName and accessible name are given where it is used.
Switch {
    id: control

    padding: 0
    spacing: 0
    implicitWidth: text !== "" ? contentItem.implicitWidth : indicator.implicitWidth
    implicitHeight: Math.max(indicator.implicitHeight, text !== "" ? contentItem.implicitHeight : 0)

    indicator: Rectangle {
        implicitWidth: 36
        implicitHeight: 20
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.switchOff
        opacity: control.enabled ? 1.0 : 0.45

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: Theme.switchKnob
        }
    }
    contentItem: Label {
        visible: control.text !== ""
        leftPadding: control.text !== "" ? control.indicator.width + 8 : 0
        text: control.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyFontSize
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        opacity: control.enabled ? 1.0 : 0.45
    }
}
