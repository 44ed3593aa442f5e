import QtQuick
import Dovra.Look

// The frame drawn around whatever has the keyboard's focus, in the pane's focus colour: declared
// inside the part it rings (a button's face, a switch's track, a row), `Theme.focusRingOffset`
// out from its edges (`inset`: in from them), shown while `shown` holds (the control's
// `visualFocus`: focus that came by the keyboard, not by a click).
Rectangle {
    property bool shown: false
    property bool inset: false

    anchors.fill: parent
    anchors.margins: inset ? Theme.focusRingOffset : -Theme.focusRingOffset
    visible: shown
    color: "transparent"
    border.color: Theme.focusRing
    border.width: Theme.focusBorderWidth
    radius: Theme.focusRingRadius
}
