import QtQuick
import Dovra.Look

// Scrolls `flickable` (a page or a list) so that a control inside it that takes the keyboard's
// focus (Tab, Shift+Tab, the arrows) is wholly in sight, with `room` around it where there is
// room. Tab and Shift+Tab go through the flickable's content in the order it is drawn, through
// every row of a list (ListTabOrder). The window's focus comes back drawn as it was after a window
// that stood over it (WindowFocus). Declared inside the flickable it serves.
QtObject {
    id: keeper

    required property Flickable flickable
    property real room: Theme.sectionSpacing

    function show() {
        const view = keeper.flickable
        const focused = view.Window.activeFocusItem
        if (!focused || !view.interactive || !view.visible || view.height <= 0)
            return
        let inside = false
        for (let item = focused.parent; item && !inside; item = item.parent)
            inside = item === view.contentItem
        if (!inside)
            return
        const top = focused.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + focused.height
        // How far the flickable goes either way, margins and a list's origin included.
        const least = view.originY - view.topMargin
        const most = Math.max(least, view.originY + view.contentHeight + view.bottomMargin - view.height)
        if (top < view.contentY)
            view.contentY = Math.max(least, Math.min(most, top - keeper.room))
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.max(least, Math.min(most, focused.height + 2 * keeper.room > view.height
                                                            ? top - keeper.room
                                                            : bottom - view.height + keeper.room))
    }

    readonly property Connections focusMoves: Connections {
        target: keeper.flickable.Window
        function onActiveFocusItemChanged() { keeper.show() }
    }
    readonly property ListTabOrder order: ListTabOrder {
        list: keeper.flickable
    }
    readonly property WindowFocus windowFocus: WindowFocus {
        window: keeper.flickable.Window.window
    }
}
