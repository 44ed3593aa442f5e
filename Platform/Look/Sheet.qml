import QtQuick
import QtQuick.Controls
import Dovra.Look

// The frame of every sheet and alert of the pane: a modal panel over the page with the pane's
// face, corners and padding, its title (if any) in line with its body. Buttons go in `footer`
// (AlertButtons), Cancel before the default action. It is as wide as `preferredWidth` while the
// window has room, and never runs out of the window.
// The keys: Return and Enter press the default button of its `footer` (AlertButtons' highlighted
// one), whatever has the focus inside the sheet; a field that had the focus takes its text first.
// Each showing starts with the focus where the first one did, not on what was focused when it
// last closed; when it closes, or goes while it shows, the focus goes back to the control that
// had it before (the one that opened it), drawn as it was.
Dialog {
    id: sheet

    // The title's objectName, so that a check can read it.
    property string titleName: objectName + "Title"
    property int preferredWidth: Theme.sheetWidth

    modal: true
    anchors.centerIn: Overlay.overlay
    // A window narrower than the sheet takes it in, a page margin from either edge: the width is
    // fitted each time the sheet shows (a binding to the window's width would take part in the
    // sheet's own sizing, and in finding the window of a sheet declared inside another).
    width: preferredWidth
    margins: Theme.pageMargin
    onAboutToShow: {
        const window = parent ? parent.Window.window : null
        width = window ? Theme.dialogWidth(preferredWidth, window.width) : preferredWidth
    }
    // Whether the sheet shows content between its title and its buttons. One that shows none (an
    // alert with a title alone) keeps no room for it: its buttons stand as far under the title
    // as they stand under content.
    property bool showsContent: true
    contentHeight: showsContent ? implicitContentHeight : 0
    leftPadding: Theme.dialogPadding
    rightPadding: Theme.dialogPadding
    topPadding: !showsContent ? 0 : title !== "" ? Theme.sheetContentTopPadding : Theme.dialogPadding
    bottomPadding: showsContent ? Theme.dialogPadding / 2 : 0
    font.pixelSize: Theme.bodyFontSize

    // Return and Enter press the footer's default button.
    readonly property Item defaultButton: footer && footer.defaultButton !== undefined ? footer.defaultButton : null
    // Held as a property, not as a child: a child would join the sheet's content, where it keeps
    // an alert declared inside the sheet from finding the window to open in.
    readonly property Shortcut defaultKeys: Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && sheet.defaultButton !== null && sheet.defaultButton.visible && sheet.defaultButton.enabled
        onActivated: {
            // As a click does, the focus goes to the button first: a field that had it takes
            // what was typed in it (its editingFinished) before the button acts.
            const button = sheet.defaultButton
            const focused = button.Window.activeFocusItem
            if (focused && focused !== button && focused.editingFinished !== undefined)
                button.forceActiveFocus(Qt.OtherFocusReason)
            if (sheet.opened && button.visible && button.enabled)
                button.clicked()
        }
    }

    // The control that had the focus when the sheet showed, and whether it showed it (focus by
    // the keyboard): it has the focus again, drawn as it was, once the sheet has closed. Where a
    // window of its own stood over the pane's as the sheet came (a password prompt), the control
    // the pane's focus comes back to.
    readonly property PopupFocus openerFocus: PopupFocus {
        popup: sheet
    }
    readonly property int openerReason: openerFocus.reason
    function focusOn(item, reason) {
        openerFocus.focus(item, reason)
    }
    // A sheet whose view lets it go while it shows never closes: the focus goes back all the same.
    Component.onDestruction: if (sheet.visible) openerFocus.giveBack()

    // Where the focus stood when the sheet first opened; the focus goes back there each time it
    // opens again (one sheet may show one alert after another). A sheet opens with the focus on
    // a control of its own, its first one unless it puts the focus on another: never on the
    // sheet as a whole, where nothing is announced and Return or Space would do nothing.
    property Item openingFocus: null
    onOpened: {
        if (openingFocus) {
            focusOn(openingFocus, openerReason)
            return
        }
        sheetFrame.order()  // a sheet opened as it is made opens before its frame is bound
        if (footer && typeof footer.arrange === "function")
            footer.arrange()  // and before its buttons are in their places
        let focused = sheet.contentItem.Window.activeFocusItem
        if (!inSheet(focused) || !focused.activeFocusOnTab) {
            const first = sheet.contentItem.parent.nextItemInFocusChain(true)
            if (inSheet(first))
                focusOn(first, openerReason)
            focused = sheet.contentItem.Window.activeFocusItem
        }
        if (inSheet(focused))
            openingFocus = focused
    }
    // Whether the item is one of the sheet's own, inside the popup's own item.
    function inSheet(item) {
        for (let holder = item ? item.parent : null; holder; holder = holder.parent) {
            if (holder === sheet.contentItem.parent)
                return true
        }
        return false
    }
    // What a screen reader announces the sheet by: its title, or the title a sheet draws in its
    // content itself. Tab goes through the content before the footer.
    property string heading: title
    readonly property SheetFrame sheetFrame: SheetFrame {
        frame: sheet.contentItem ? sheet.contentItem.parent : null
        content: sheet.contentItem
        footer: sheet.footer
        heading: sheet.heading
    }

    // The pane's colours wherever the sheet is parented (an overlay takes the window's).
    Component.onCompleted: Theme.applyPalette(palette)

    background: Rectangle {
        color: Theme.dialogColor
        radius: Theme.dialogRadius
        border.color: Theme.buttonBorder
    }
    Overlay.modal: Rectangle {
        color: Theme.sheetShade
    }

    // Sheets name apps, devices and errors: every text is drawn as it stands.
    header: Label {
        objectName: sheet.titleName
        visible: text !== ""
        text: sheet.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: Theme.dialogTitleFontSize
        color: Theme.textPrimary
        leftPadding: Theme.dialogPadding
        rightPadding: Theme.dialogPadding
        topPadding: Theme.dialogPadding
        bottomPadding: Theme.sheetTitleBottomPadding
    }
}
