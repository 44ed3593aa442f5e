import QtQuick
import QtQuick.Controls
import Dovra.Look

// Holds a control together with the reason it is as it is, shown as a tooltip (a profile set it,
// what turning it on does): under the pointer, also while the control is disabled (a disabled
// control gets no hover of its own), and while the control shows the keyboard's focus. A screen
// reader reads the reason as the control's description (while there is none, the control's own).
// `control` is the control it is about, one of those it holds; the holder is as big as what it
// holds.
Item {
    id: tip

    property string text: ""
    property Item control: null
    default property alias content: holder.data
    // The focus of the keys, drawn as the control draws it (a control of the toolkit: by Tab or an
    // arrow, not a click).
    readonly property bool controlShowsFocus: control !== null
                                              && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: tip.text !== "" && (hover.hovered || tip.controlShowsFocus)
    ToolTip.text: tip.text
    ToolTip.delay: hover.hovered ? 500 : 0

    Binding {
        target: tip.control ? tip.control.Accessible : null
        when: tip.text !== ""
        property: "description"
        value: tip.text
    }
}
