import QtQuick
import QtQuick.Controls
import Dovra.Look

// The frame of every sheet and alert of the pane: a modal panel over the page with the pane's
// face, corners and padding, its title (if any) in line with its body. Buttons go in `footer`
// (AlertButtons), Cancel before the default action. It is as wide as `preferredWidth` while the
// window has room, and never runs out of the window.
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
    leftPadding: Theme.dialogPadding
    rightPadding: Theme.dialogPadding
    topPadding: title !== "" ? Theme.sheetContentTopPadding : Theme.dialogPadding
    bottomPadding: Theme.dialogPadding / 2
    font.pixelSize: Theme.bodyFontSize

    // The pane's colours wherever the sheet is parented (an overlay takes the window's).
    Component.onCompleted: Theme.applyPalette(palette)

    background: Rectangle {
        color: Theme.dialogColor
        radius: Theme.dialogRadius
        border.color: Theme.buttonBorder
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
