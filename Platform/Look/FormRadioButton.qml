import QtQuick
import QtQuick.Controls
import Dovra.Look

// The pane's radio button: a round mark in the accent colour when chosen, as a switch that is on,
// with its title after it; faded when it takes no input; a ring around the mark while it has the
// keyboard's focus, chosen or not. Its objectName is given where it is used; a screen reader
// announces it by its title.
// The arrows go to the choice drawn before it (Up, Left) or after it (Down, Right) in its group
// and choose it, as a click on it would, and go no further than the first or the last: the group
// is its ButtonGroup (`ButtonGroup.group`, one that is not exclusive where the page decides which
// is chosen), else the radio buttons beside it while it is autoExclusive. The choices are taken
// in the order they are drawn, top to bottom and, side by side, left to right, whatever order
// they were declared or joined the group in.
RadioButton {
    id: control

    Accessible.name: text

    function choices() {
        const group = control.ButtonGroup.group
        const items = group ? group.buttons : control.autoExclusive && control.parent ? control.parent.children : [control]
        const found = []
        for (let i = 0; i < items.length; ++i) {
            if (group || (items[i] instanceof RadioButton && items[i].autoExclusive))
                found.push(items[i])
        }
        // Two choices whose middles stand less than half the smaller one's height apart
        // vertically are side by side.
        const middle = (item) => item.mapToItem(null, item.width / 2, item.height / 2)
        return found.sort((a, b) => {
            const at = middle(a), bt = middle(b)
            if (Math.abs(at.y - bt.y) >= Math.min(a.height, b.height) / 2)
                return at.y - bt.y
            return at.x - bt.x
        })
    }
    Keys.onPressed: (event) => {
        const step = event.key === Qt.Key_Up || event.key === Qt.Key_Left ? -1
                   : event.key === Qt.Key_Down || event.key === Qt.Key_Right ? 1 : 0
        if (step === 0 || (event.modifiers & ~Qt.KeypadModifier) !== 0) {
            event.accepted = false
            return
        }
        const group = control.choices()
        for (let i = group.indexOf(control) + step; i >= 0 && i < group.length; i += step) {
            const next = group[i]
            if (next.visible && next.enabled) {
                next.forceActiveFocus(Qt.TabFocusReason)
                if (!next.checked) {
                    next.toggle()
                    next.toggled()
                    next.clicked()
                }
                break
            }
        }
    }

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
        border.width: control.checked ? 0 : 1
        border.color: control.enabled ? Theme.switchOff : Theme.borderDisabled

        Rectangle {  // the dot of the chosen one
            visible: control.checked
            anchors.centerIn: parent
            width: Theme.radioDotSize
            height: width
            radius: width / 2
            color: Theme.switchKnob
        }
        FocusRing {
            shown: control.visualFocus
            radius: width / 2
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
