import QtQuick
import QtQuick.Templates as T
import Dovra.Look

// The focus back on the control that had it when a popup (a sheet, an alert, a context menu)
// showed, drawn as it was (with its ring where it came by the keyboard), once the popup has
// closed. That control is the one the window's focus belongs to (WindowFocus), also while the
// window waited on a window of its own (a password prompt answered before the popup showed) or
// the control, disabled, waited on what it started.
// Held by the popup: `readonly property PopupFocus openerFocus: PopupFocus { popup: thePopup }`;
// a popup that goes while it shows calls `giveBack()` itself.
QtObject {
    id: keeper

    required property T.Popup popup
    // The control that had the focus when the popup showed, and whether it showed it.
    property Item opener: null
    property bool openerShowedFocus: false
    // The reason a focus given in the popup comes for, so that it is drawn as the opener's was.
    readonly property int reason: openerShowedFocus ? Qt.TabFocusReason : Qt.OtherFocusReason

    function remember() {
        const window = keeper.popup.parent ? keeper.popup.parent.Window.window : null
        windowFocus.window = window
        opener = window ? windowFocus.focusedControl() : null
        openerShowedFocus = windowFocus.showsFocus(opener)
    }
    function giveBack() {
        const item = opener
        opener = null
        if (item && item.visible && item.enabled)
            focus(item, reason)
    }
    // The focus on the item, drawn as a focus that came for that reason, whether it was there
    // already or not, and whether the window has the keyboard now or only later.
    function focus(item, reason) {
        windowFocus.focus(item, reason)
    }

    readonly property WindowFocus windowFocus: WindowFocus {}
    readonly property Connections shows: Connections {
        target: keeper.popup
        function onAboutToShow() { keeper.remember() }
        function onClosed() { keeper.giveBack() }
    }
}
