import QtQuick
import QtQuick.Controls
import Dovra.Look

// The buttons of an alert or a sheet, in the order the pane keeps everywhere, whatever order they
// are declared or made in: help and reset on the left, then other actions, then the button that
// declines (Cancel) and last, on the right, the default action. Buttons of one kind keep their
// declared order; each button is as wide as its title needs. Tab goes through them as they are
// drawn, left to right, so that a sheet without controls of its own opens on the first one drawn
// (Cancel, where it has no other). `defaultButton` is the button marked `highlighted` (the one
// Return presses while it is shown, see Sheet), or none.
DialogButtonBox {
    id: box

    alignment: Qt.AlignRight
    spacing: Theme.buttonSpacing
    leftPadding: Theme.dialogPadding
    rightPadding: Theme.dialogPadding
    topPadding: Theme.dialogPadding / 2
    bottomPadding: Theme.dialogPadding
    background: Item {}

    // Left to right, by role; a role not listed goes with the other actions.
    readonly property var roleOrder: [
        DialogButtonBox.HelpRole, DialogButtonBox.ResetRole, DialogButtonBox.ActionRole,
        DialogButtonBox.DestructiveRole, DialogButtonBox.RejectRole, DialogButtonBox.NoRole,
        DialogButtonBox.ApplyRole, DialogButtonBox.AcceptRole, DialogButtonBox.YesRole
    ]

    function rank(button) {
        const at = roleOrder.indexOf(button.DialogButtonBox.buttonRole)
        return at >= 0 ? at : roleOrder.indexOf(DialogButtonBox.ActionRole)
    }

    property Item defaultButton: null

    // Places the shown buttons left to right in that order, each as wide as it is.
    function arrange() {
        const buttons = []
        let marked = null
        for (let i = 0; i < row.children.length; ++i) {
            const button = row.children[i]
            if (button.highlighted === true)
                marked = button
            if (watched.indexOf(button) < 0) {
                watched.push(button)
                button.implicitWidthChanged.connect(row.rearrange)
                button.widthChanged.connect(row.rearrange)
                button.heightChanged.connect(row.rearrange)
                button.visibleChanged.connect(row.rearrange)
                if (button.highlightedChanged)
                    button.highlightedChanged.connect(row.rearrange)
            }
            if (button.visible)
                buttons.push({ item: button, declared: i })
        }
        defaultButton = marked
        buttons.sort((a, b) => rank(a.item) - rank(b.item) || a.declared - b.declared)
        let x = 0
        let height = 0
        for (const button of buttons) {
            button.item.x = x
            x += button.item.width + spacing
            height = Math.max(height, button.item.height)
        }
        row.implicitWidth = Math.max(0, x - spacing)
        row.implicitHeight = height
        for (const button of buttons)
            button.item.y = (height - button.item.height) / 2
    }
    property var watched: []
    // Tab goes through the buttons as they stand, left to right (all of one height).
    readonly property ListTabOrder tabOrder: ListTabOrder {
        list: box
    }

    contentItem: Item {
        id: row
        // A button can outlive the box by a moment while its page goes.
        function rearrange() {
            if (box)
                Qt.callLater(box.arrange)
        }
        onChildrenChanged: rearrange()
    }
}
